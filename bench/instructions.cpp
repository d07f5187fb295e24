/*
 * Turns a directory of callgrind dumps into total instructions by case name, from which PerCall
 * works out one call.
 */
#include "bench/instructions.h"

#include <filesystem>
#include <fstream>

namespace mbrtu::bench {

InstructionCounts InstructionCounts::Load(const std::string& directory)
{
    InstructionCounts counts;
    constexpr std::string_view Trigger = "desc: Trigger: Client Request: ";
    std::error_code failure;
    // With the error code, a directory that cannot be opened gives empty counts instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
        std::ifstream in(entry.path());
        std::string line, key;
        double total = 0;
        while (std::getline(in, line)) {
            if (line.rfind(Trigger, 0) == 0) key = line.substr(Trigger.size());
            else if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0)
                total = std::stod(line.substr(line.find(' ') + 1));
        }
        // Dumps not made by a named request, such as the one at program exit, have no key and are
        // skipped.
        if (!key.empty() && total > 0) counts.totals_[key] = total;
    }
    return counts;
}

double InstructionCounts::PerCall(const std::string& key) const
{
    const auto found = totals_.find(key);
    // A total of 500000 over 1000 calls gives 500.
    return found == totals_.end() ? 0.0 : found->second / Calls;
}

}  // namespace mbrtu::bench
