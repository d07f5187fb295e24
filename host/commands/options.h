// Everything a command line can say, after parsing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mbrtu::host {

enum class OutputFormat { Table, Csv, Json };

// How 16-bit elements are shown and how values to write are read.
enum class ValueType { Default, U16, I16, Hex, U32, I32, F32 };

enum class Parity { None, Even, Odd };

struct LineSettings {
    uint32_t baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;
    int timeoutMs = 500;  // how long a reply may take to arrive in full
    bool rs485 = false;   // the kernel's RS-485 mode: RTS raised while sending
};

// The model name a device gets when none is given: a generic Modbus slave.
inline constexpr const char* DefaultModelName = "ModBus RTU Slave";

struct Options {
    std::string port;  // empty: the embedded simulator on a pseudo-terminal
    LineSettings line;
    std::string model = DefaultModelName;
    int station = 1;
    int retries = 3;
    bool retriesGiven = false;
    std::string driver;     // empty: the library built beside the host
    std::string simulator;  // empty: mbrtu-sim beside the host
    OutputFormat format = OutputFormat::Table;
    ValueType type = ValueType::Default;
    bool swapWords = false;
    bool trace = false;
    int intervalMs = 1000;
    int times = 0;  // poll rounds; 0 runs until interrupted
    bool quiet = false;  // poll: no line per round, only the closing count

    // scan: the probe reference and the line settings to sweep
    // (--probe REF, --baud and --parity given as comma-separated lists).
    std::string probe;              // empty: the family's first holding register
    std::vector<uint32_t> scanBauds;    // empty: line.baud only
    std::vector<Parity> scanParities;   // empty: line.parity only
};

struct Invocation {
    std::string command;  // empty when only --help or nothing was given
    std::vector<std::string> arguments;
    Options options;
    bool help = false;
};

// Reads argv; throws HostError (BadInput) naming the option or value at fault.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace mbrtu::host
