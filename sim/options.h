// mbrtu-sim's command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/faults.h"

namespace mbrtu::sim {

struct Options {
    std::vector<uint8_t> stations;  // ascending, no repeats
    std::string link;               // empty: no symlink
    uint64_t requests = 0;          // 0: no limit
    double seconds = 0;             // 0: no limit
    bool log = false;
    FaultPlan faults;
};

struct ParsedCommandLine {
    enum class Outcome { Run, Help, Error } outcome = Outcome::Run;
    Options options;
    std::string error;  // for Outcome::Error: what was wrong, naming the option
};

// `args` excludes the program name.
ParsedCommandLine ParseCommandLine(std::span<const char* const> args);

std::string_view HelpText();

}  // namespace mbrtu::sim
