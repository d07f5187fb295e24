// Everything a command line can say, after parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mbrtu::host {

// Jsonl: one JSON object a line, for a stream a script reads as it comes.
enum class OutputFormat { Table, Csv, Json, Jsonl };

// How 16-bit elements are shown and how values to write are read.
enum class ValueType { Default, U16, I16, Hex, U32, I32, F32, U64, I64, F64, Str, Bcd };

// Byte order of a 32- or 64-bit value over its registers, A the most
// significant byte: ABCD high register first, high byte first.
enum class ByteOrder { ABCD, CDAB, BADC, DCBA };

enum class Parity { None, Even, Odd };

// --frame-gap: not given, auto (3.5 characters at the line's speed) or a fixed time.
enum class FrameGap { Unset, Auto, Fixed };
// --rts-polarity: the level RTS takes while the request goes out.
enum class RtsPolarity { High, Low };

struct LineSettings {
    uint32_t baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;
    int timeoutMs = 500;  // how long a reply may take to arrive in full
    bool rs485 = false;   // the kernel's RS-485 mode: RTS raised while sending

    // Timing for slow devices, RS-485 adapters and their echo.
    FrameGap frameGap = FrameGap::Unset;  // Unset: auto on a real serial line, off elsewhere
    double frameGapMs = 0;                // with FrameGap::Fixed: least silence before a request
    double turnaroundMs = 0;              // least silence after a reply before the next request
    RtsPolarity rtsPolarity = RtsPolarity::High;
    uint32_t rtsDelayBeforeUs = 0;  // RTS raised this long before the first bit
    uint32_t rtsDelayAfterUs = 0;   // and held this long after the last
    bool rtsGiven = false;          // any of the three RTS options was given
    bool echo = false;              // the adapter sends every request back before the reply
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
    bool swapWords = false;  // the name CDAB had first
    // Value types and byte orders.
    int stringRegisters = 0;  // --type str:N
    std::optional<ByteOrder> order;
    bool allOrders = false;
    // Addresses as people write them.
    bool oneBased = false;
    bool trace = false;
    int intervalMs = 1000;
    int times = 0;       // poll rounds; 0 runs until interrupted
    bool quiet = false;  // poll: no line per round, only the closing count
    // Trace file: every frame as one JSON object a line.
    std::string traceFile;  // empty: none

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
};

// Reads argv; throws HostError (BadInput) naming the option or value at fault.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace mbrtu::host
