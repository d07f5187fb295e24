// Instruction counts per call, read back from the dumps that
// `mbrtu-bench --count-instructions` makes under valgrind's callgrind: one
// dump per case, named after it, covering `Calls` calls.
#pragma once

#include <map>
#include <string>

namespace mbrtu::bench {

class InstructionCounts {
public:
    static constexpr int Calls = 1000;

    static InstructionCounts Load(const std::string& directory);
    // Instructions of one call; 0 when that case was not counted.
    double PerCall(const std::string& key) const;

private:
    std::map<std::string, double> totals_;
};

}  // namespace mbrtu::bench
