// Everything a command line can say, after parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/binding/session_settings.h"
#include "host/values/layout_choices.h"

namespace mbrtu::host {

// The command line's settings: each room's own record, and what the commands
// themselves read.
struct Options : SessionSettings, LayoutChoices {
    bool retriesGiven = false;
    // Addresses as people write them.
    bool oneBased = false;
    int intervalMs = 1000;
    int times = 0;       // poll rounds; 0 runs until interrupted
    bool quiet = false;  // poll: no line per round, only the closing count
    // Tags of one table joined into blocks: the unused elements read between
    // two (-1: 10 registers, 100 bits), or each its own request.
    int maxGap = -1;
    bool perReference = false;

    // Tag lists and what a poll or a check leaves behind.
    std::string tags;        // --tags FILE
    bool wide = false;       // poll --format csv: one row per round, a column per tag
    std::string outputFile;  // --output FILE: rows appended there
    std::string reportFile;  // --report FILE.html

    // scan: the probe reference and the line settings to sweep
    // (--probe REF, --baud and --parity given as comma-separated lists).
    std::string probe;                 // empty: the family's first holding register
    std::vector<uint32_t> scanBauds;   // empty: line.baud only
    std::vector<Parity> scanParities;  // empty: line.parity only
    bool scanIdent = false;            // scan --ident: each answering station's vendor and product

    bool crcIncluded = false;  // raw: the bytes given end in their CRC
};

struct Invocation {
    std::string command;  // empty when only --help or nothing was given
    std::vector<std::string> arguments;
    Options options;
    bool help = false;
    bool version = false;  // --version
    std::string generate;  // --generate: a text the build makes from the option table
};

// Reads argv; throws HostError (BadInput) naming the option or value at fault.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace mbrtu::host
