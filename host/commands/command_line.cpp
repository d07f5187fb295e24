// Parsing of the command line: options may stand before or after the command.
#include <cctype>
#include <algorithm>
#include <charconv>
#include <string_view>

#include "host/binding/device.h"
#include "host/base/reference.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/commands/options.h"
#include "host/values/byte_order.h"

namespace mbrtu::host {
namespace {

long long ParseInteger(std::string_view option, std::string_view text, long long low, long long high)
{
    long long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc{} || end != last) {
        FailBadInput(std::string(option) + " wants a number, not '" + std::string(text) + "'");
    }
    if (value < low || value > high) {
        FailBadInput(std::string(option) + " " + std::string(text) + " is out of range (" + std::to_string(low) + " to " +
                     std::to_string(high) + ")");
    }
    return value;
}

OutputFormat ParseFormat(std::string_view text)
{
    if (text == "table") return OutputFormat::Table;
    if (text == "csv") return OutputFormat::Csv;
    if (text == "json") return OutputFormat::Json;
    if (text == "jsonl") return OutputFormat::Jsonl;
    FailBadInput("--format is table, csv, json or jsonl, not '" + std::string(text) + "'");
}

ValueType ParseType(std::string_view text)
{
    if (text == "u16") return ValueType::U16;
    if (text == "i16") return ValueType::I16;
    if (text == "hex") return ValueType::Hex;
    if (text == "u32") return ValueType::U32;
    if (text == "i32") return ValueType::I32;
    if (text == "f32") return ValueType::F32;
    if (text == "u64") return ValueType::U64;
    if (text == "i64") return ValueType::I64;
    if (text == "f64") return ValueType::F64;
    if (text == "bcd") return ValueType::Bcd;
    if (text.starts_with("str:")) return ValueType::Str;
    FailBadInput("--type is u16, i16, hex, bcd, u32, i32, f32, u64, i64, f64 or str:N, not '" + std::string(text) + "'");
}

Parity ParseParity(std::string_view text)
{
    if (text == "N" || text == "n") return Parity::None;
    if (text == "E" || text == "e") return Parity::Even;
    if (text == "O" || text == "o") return Parity::Odd;
    FailBadInput("--parity is N, E or O, not '" + std::string(text) + "'");
}

// Line timing and RS-485 adapters: milliseconds with decimals, or auto.
double ParseMilliseconds(std::string_view option, std::string_view text)
{
    constexpr double MaxMs = 10000;
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc{} || end != last || !(value >= 0 && value <= MaxMs)) {
        FailBadInput(std::string(option) + " wants milliseconds from 0 to 10000 (decimals allowed), not '" + std::string(text) +
                     "'");
    }
    return value;
}

RtsPolarity ParseRtsPolarity(std::string_view text)
{
    if (text == "high") return RtsPolarity::High;
    if (text == "low") return RtsPolarity::Low;
    FailBadInput("--rts-polarity is high or low, not '" + std::string(text) + "'");
}

// scan's sweeps: "9600,19200" and "N,E,O"; every other command takes one value.
template <typename T, typename Parse>
std::vector<T> ParseList(std::string_view text, Parse parse)
{
    std::vector<T> values;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        values.push_back(parse(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return values;
}

bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// A negative number is a value to write, not an option: -5, -.5, and the
// words a floating-point value may be, -inf, -infinity and -nan.
bool IsNegativeNumber(std::string_view argument)
{
    if (argument.size() < 2 || argument[0] != '-') return false;
    if (std::isdigit(static_cast<unsigned char>(argument[1])) || argument[1] == '.') return true;
    std::string word(argument.substr(1));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "inf" || word == "infinity" || word == "nan";
}

}  // namespace

Invocation ParseCommandLine(const std::vector<std::string>& arguments)
{
    Invocation invocation;
    Options& o = invocation.options;
    bool onlyOperands = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (onlyOperands || !IsOption(argument) || IsNegativeNumber(argument)) {
            if (invocation.command.empty()) {
                invocation.command = std::string(argument);
            } else {
                invocation.arguments.emplace_back(argument);
            }
            continue;
        }
        if (argument == "--") {
            onlyOperands = true;
            continue;
        }

        std::string name(argument);
        std::string inlineValue;
        bool hasInlineValue = false;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
            hasInlineValue = true;
        }
        const auto value = [&]() -> std::string {
            if (hasInlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) FailBadInput(name + " needs a value");
            // A forgotten value would otherwise take the next option as its own.
            const std::string& next = arguments[i + 1];
            if (next.starts_with("--")) {
                FailBadInput(name + " needs a value, and " + next + " is an option (a value that begins with -- is written " +
                             name + "=" + next + ")");
            }
            return arguments[++i];
        };
        const auto flag = [&] {
            if (hasInlineValue) FailBadInput(name + " takes no value");
        };

        if (name == "-h" || name == "--help") {
            flag();
            invocation.help = true;
        } else if (name == "--port") {
            o.port = value();
            if (o.port.empty()) FailBadInput("--port needs a path");
        } else if (name == "--baud") {
            o.scanBauds = ParseList<uint32_t>(value(), [&](std::string_view one) {
                return static_cast<uint32_t>(ParseInteger(name, one, 50, 4000000));
            });
            o.line.baud = o.scanBauds.front();
            o.line.framingGiven = true;
            if (o.scanBauds.size() == 1) o.scanBauds.clear();
        } else if (name == "--parity") {
            o.scanParities = ParseList<Parity>(value(), ParseParity);
            o.line.parity = o.scanParities.front();
            o.line.framingGiven = true;
            if (o.scanParities.size() == 1) o.scanParities.clear();
        } else if (name == "--probe") {
            o.probe = value();
        } else if (name == "--data-bits") {
            o.line.dataBits = static_cast<int>(ParseInteger(name, value(), 5, 8));
            o.line.framingGiven = true;
        } else if (name == "--stop-bits") {
            o.line.stopBits = static_cast<int>(ParseInteger(name, value(), 1, 2));
            o.line.framingGiven = true;
        } else if (name == "--timeout") {
            o.line.timeoutMs = static_cast<int>(ParseInteger(name, value(), 1, 60000));
        } else if (name == "--rs485") {
            flag();
            o.line.rs485 = true;
        } else if (name == "--frame-gap") {
            // Line timing and RS-485 adapters.
            const std::string text = value();
            o.line.frameGap = text == "auto" ? FrameGap::Auto : FrameGap::Fixed;
            if (o.line.frameGap == FrameGap::Fixed) o.line.frameGapMs = ParseMilliseconds(name, text);
        } else if (name == "--turnaround") {
            o.line.turnaroundMs = ParseMilliseconds(name, value());
        } else if (name == "--rts-polarity") {
            o.line.rtsPolarity = ParseRtsPolarity(value());
            o.line.rtsGiven = true;
        } else if (name == "--rts-delay-before") {
            o.line.rtsDelayBeforeUs = static_cast<uint32_t>(ParseInteger(name, value(), 0, 1000000));
            o.line.rtsGiven = true;
        } else if (name == "--rts-delay-after") {
            o.line.rtsDelayAfterUs = static_cast<uint32_t>(ParseInteger(name, value(), 0, 1000000));
            o.line.rtsGiven = true;
        } else if (name == "--echo") {
            flag();
            o.line.echo = true;
        } else if (name == "--model") {
            o.model = value();
        } else if (name == "--station") {
            o.station = static_cast<int>(ParseInteger(name, value(), BroadcastStation, HighestStation));
        } else if (name == "--retries") {
            o.retries = static_cast<int>(ParseInteger(name, value(), 1, 100));
            o.retriesGiven = true;
        } else if (name == "--driver") {
            o.driver = value();
        } else if (name == "--sim") {
            o.simulator = value();
        } else if (name == "--format") {
            o.format = ParseFormat(value());
        } else if (name == "--type") {
            const std::string text = value();
            o.type = ParseType(text);
            // str:N, N registers of two characters each.
            if (o.type == ValueType::Str) {
                o.stringRegisters = static_cast<int>(ParseInteger("--type str:N", text.substr(4), 1, 125));
            }
            // Value types and byte orders.
        } else if (name == "--order") {
            const std::string text = value();
            o.order = ParseByteOrder(text);
            if (!o.order) FailBadInput("--order is ABCD, CDAB, BADC or DCBA, not '" + text + "'");
        } else if (name == "--all-orders") {
            flag();
            o.allOrders = true;
            // Addresses as people write them.
        } else if (name == "--one-based") {
            flag();
            o.oneBased = true;
        } else if (name == "--version") {
            flag();
            invocation.version = true;
        } else if (name == "--swap-words") {
            flag();
            o.swapWords = true;
        } else if (name == "--trace") {
            flag();
            o.trace = true;
        } else if (name == "--trace-file") {
            // Trace file
            o.traceFile = value();
            if (o.traceFile.empty()) FailBadInput("--trace-file needs a path");
        } else if (name == "--interval") {
            o.intervalMs = static_cast<int>(ParseInteger(name, value(), 0, 3600000));
        } else if (name == "--times") {
            o.times = static_cast<int>(ParseInteger(name, value(), 1, 100000000));
        } else if (name == "--quiet") {
            flag();
            o.quiet = true;
        } else if (name == "--max-per-request") {
            o.maxPerRequest = static_cast<int>(ParseInteger(name, value(), 1, 65536));
        } else if (name == "--tags") {
            o.tags = value();
            if (o.tags.empty()) FailBadInput("--tags needs a file");
        } else if (name == "--wide") {
            flag();
            o.wide = true;
        } else if (name == "--output") {
            o.outputFile = value();
            if (o.outputFile.empty()) FailBadInput("--output needs a file");
        } else if (name == "--report") {
            o.reportFile = value();
            if (o.reportFile.empty()) FailBadInput("--report needs a file");
        } else if (name == "--ident") {
            flag();
            o.scanIdent = true;
        } else if (name == "--crc-included") {
            flag();
            o.crcIncluded = true;
        } else {
            FailBadInput("unknown option " + name + " (mbrtu-host --help lists them)");
        }
    }

    if (o.line.rtsGiven && !o.line.rs485) {
        FailBadInput("--rts-polarity, --rts-delay-before and --rts-delay-after set the RS-485 mode: add --rs485");
    }

    // --one-based fills in the model name by which the driver numbers from one.
    if (o.oneBased) {
        if (o.model != DefaultModelName && o.model != OneBasedModelName) {
            FailBadInput("--one-based names the model itself (\"" + std::string(OneBasedModelName) +
                         "\"): leave out --model '" + o.model + "'");
        }
        o.model = OneBasedModelName;
    }

    if (invocation.command == "help") {
        invocation.help = true;
        invocation.command = invocation.arguments.empty() ? "" : invocation.arguments.front();
        invocation.arguments.clear();
    }
    if (invocation.command != "scan" && (!o.scanBauds.empty() || !o.scanParities.empty())) {
        FailBadInput("lists of --baud or --parity values are for scan; give one value");
    }
    const std::string& command = invocation.command;
    if (!o.tags.empty() && command != "read" && command != "poll" && command != "check") {
        FailBadInput("--tags gives the tags to read, poll and check");
    }
    if (!o.tags.empty() && o.type != ValueType::Default) {
        FailBadInput("--type does not apply to a tag list: each tag's type is in its type column (empty: the "
                     "reference's own kind)");
    }
    if (!o.tags.empty() && o.allOrders) FailBadInput("--all-orders reads one reference in every order, not a tag list");
    // A file of rows is CSV unless the format says otherwise.
    const bool csvRows = o.format == OutputFormat::Csv || (o.format == OutputFormat::Table && !o.outputFile.empty());
    if (o.wide && (command != "poll" || !csvRows)) {
        FailBadInput("--wide is for poll --format csv: one row per round, a column per tag");
    }
    if (!o.outputFile.empty() && command != "read" && command != "poll" && command != "check") {
        FailBadInput("--output appends the rows of read, poll and check to a file");
    }
    if (!o.outputFile.empty() && o.format == OutputFormat::Json) {
        FailBadInput("--output appends rows, which a JSON array cannot take: use --format jsonl or csv");
    }
    if (!o.reportFile.empty() && command != "poll" && command != "check") {
        FailBadInput("--report writes the page of a poll or a check");
    }
    if (o.scanIdent && invocation.command != "scan") FailBadInput("--ident is for scan (ident reads one station)");
    if (o.crcIncluded && invocation.command != "raw") FailBadInput("--crc-included is for raw");
    if (!invocation.command.empty() && FindCommand(invocation.command) == nullptr) {
        FailBadInput("unknown command '" + invocation.command + "' (mbrtu-host --help lists them)");
    }
    return invocation;
}

}  // namespace mbrtu::host
