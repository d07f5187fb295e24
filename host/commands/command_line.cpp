// Parsing of the command line: options may stand before or after the command.
#include <cctype>
#include <algorithm>
#include <charconv>
#include <string_view>

#include "host/commands/commands.h"
#include "host/commands/errors.h"
#include "host/commands/options.h"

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
        FailBadInput(std::string(option) + " " + std::string(text) + " is out of range (" + std::to_string(low) +
                     " to " + std::to_string(high) + ")");
    }
    return value;
}

OutputFormat ParseFormat(std::string_view text)
{
    if (text == "table") return OutputFormat::Table;
    if (text == "csv") return OutputFormat::Csv;
    if (text == "json") return OutputFormat::Json;
    FailBadInput("--format is table, csv or json, not '" + std::string(text) + "'");
}

ValueType ParseType(std::string_view text)
{
    if (text == "u16") return ValueType::U16;
    if (text == "i16") return ValueType::I16;
    if (text == "hex") return ValueType::Hex;
    if (text == "u32") return ValueType::U32;
    if (text == "i32") return ValueType::I32;
    if (text == "f32") return ValueType::F32;
    FailBadInput("--type is u16, i16, hex, u32, i32 or f32, not '" + std::string(text) + "'");
}

Parity ParseParity(std::string_view text)
{
    if (text == "N" || text == "n") return Parity::None;
    if (text == "E" || text == "e") return Parity::Even;
    if (text == "O" || text == "o") return Parity::Odd;
    FailBadInput("--parity is N, E or O, not '" + std::string(text) + "'");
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

}  // namespace

Invocation ParseCommandLine(const std::vector<std::string>& arguments)
{
    Invocation invocation;
    Options& o = invocation.options;
    bool onlyOperands = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // Negative numbers are values to write, not options.
        const bool negativeNumber = argument.size() > 1 && argument[0] == '-' &&
                                    (std::isdigit(static_cast<unsigned char>(argument[1])) || argument[1] == '.');
        if (onlyOperands || !IsOption(argument) || negativeNumber) {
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
            if (o.scanBauds.size() == 1) o.scanBauds.clear();
        } else if (name == "--parity") {
            o.scanParities = ParseList<Parity>(value(), ParseParity);
            o.line.parity = o.scanParities.front();
            if (o.scanParities.size() == 1) o.scanParities.clear();
        } else if (name == "--probe") {
            o.probe = value();
        } else if (name == "--data-bits") {
            o.line.dataBits = static_cast<int>(ParseInteger(name, value(), 5, 8));
        } else if (name == "--stop-bits") {
            o.line.stopBits = static_cast<int>(ParseInteger(name, value(), 1, 2));
        } else if (name == "--timeout") {
            o.line.timeoutMs = static_cast<int>(ParseInteger(name, value(), 1, 60000));
        } else if (name == "--rs485") {
            flag();
            o.line.rs485 = true;
        } else if (name == "--model") {
            o.model = value();
        } else if (name == "--station") {
            o.station = static_cast<int>(ParseInteger(name, value(), 1, 254));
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
            o.type = ParseType(value());
        } else if (name == "--swap-words") {
            flag();
            o.swapWords = true;
        } else if (name == "--trace") {
            flag();
            o.trace = true;
        } else if (name == "--interval") {
            o.intervalMs = static_cast<int>(ParseInteger(name, value(), 0, 3600000));
        } else if (name == "--times") {
            o.times = static_cast<int>(ParseInteger(name, value(), 1, 100000000));
        } else if (name == "--quiet") {
            flag();
            o.quiet = true;
        } else {
            FailBadInput("unknown option " + name + " (mbrtu-host --help lists them)");
        }
    }

    if (invocation.command == "help") {
        invocation.help = true;
        invocation.command = invocation.arguments.empty() ? "" : invocation.arguments.front();
        invocation.arguments.clear();
    }
    if (invocation.command != "scan" && (!o.scanBauds.empty() || !o.scanParities.empty())) {
        FailBadInput("lists of --baud or --parity values are for scan; give one value");
    }
    if (!invocation.command.empty() && FindCommand(invocation.command) == nullptr) {
        FailBadInput("unknown command '" + invocation.command + "' (mbrtu-host --help lists them)");
    }
    return invocation;
}

}  // namespace mbrtu::host
