// mbrtu-sim's command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/faults.h"
#include "sim/identity.h"
#include "sim/initial_contents.h"

namespace mbrtu::sim {

constexpr unsigned DefaultBaud = 19200;
constexpr unsigned LowestBaud = 50;
constexpr unsigned HighestBaud = 4'000'000;
constexpr const char* DefaultTcpHost = "127.0.0.1";

struct Options {
    std::vector<uint8_t> stations;  // ascending, no repeats
    std::string link;               // empty: no symlink
    uint64_t requests = 0;          // 0: no limit
    double seconds = 0;             // 0: no limit
    bool log = false;
    FaultPlan faults;
    std::vector<uint8_t> faultStations;  // empty: the faults of answers fall on every station
    // Functions the stations of faultStations (or every one) do not know:
    // no answer, and the request ends only at the line's silence.
    std::vector<uint8_t> silentFunctions;
    Identity identity;  // none: function 43 is refused with exception 01

    // The line.
    unsigned baud = DefaultBaud;  // the speed the simulator assumes, in bit/s
    bool pace = false;            // answer at that speed, after the line's silence
    bool echo = false;            // send every received byte back, as a 2-wire RS-485 adapter does
    double minGapMs = 0;          // 0: any gap; else a request sooner after the last answer gets none
    uint32_t mapSize = 0;         // 0: every entry; else a request reaching entry N or beyond gets no answer
    bool tcp = false;             // listen on TCP instead of opening a terminal
    std::string tcpHost = DefaultTcpHost;
    unsigned tcpPort = 0;  // 0: any free port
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
