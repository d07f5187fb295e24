#include "host/commands/command_support.h"

#include <charconv>

#include "host/commands/commands.h"
#include "host/base/errors.h"

namespace mbrtu::host {

Options ForReference(const Options& options, const Reference& reference)
{
    Options adjusted = options;
    if (reference.station == BroadcastStation) adjusted.station = BroadcastStation;
    return adjusted;
}

void RefuseBroadcastStation(long station, const std::string& what, const char* command)
{
    if (station != BroadcastStation) return;
    FailBadInput(what + ": station 0 is the broadcast address, which no station answers, so there is nothing to " + command +
                 " (use a station from 1 to 254; only a write can go to station 0, and it reaches every "
                 "station)");
}

void RefuseBroadcastRead(const Options& options, const Reference& reference, const char* command)
{
    const int station = reference.station ? *reference.station : options.station;
    const std::string what = reference.station ? "reference " + reference.text : "--station 0";
    RefuseBroadcastStation(station, what, command);
}

long ParseOperand(const std::string& text, const char* name, long low, long high)
{
    long value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc{} || end != last) {
        FailBadInput(std::string(name) + " '" + text + "' is not a number");
    }
    if (value < low || value > high) {
        FailBadInput(std::string(name) + " " + text + " is out of range (" + std::to_string(low) + " to " +
                     std::to_string(high) + ")");
    }
    return value;
}

void ExpectOperands(const Invocation& invocation, std::size_t low, std::size_t high)
{
    const std::size_t n = invocation.arguments.size();
    if (n >= low && n <= high) return;
    const Command* command = FindCommand(invocation.command);
    FailBadInput(std::string(n < low ? "missing" : "too many") + " arguments: mbrtu-host " + invocation.command + " " +
                 (command ? command->usage : "") + " (mbrtu-host " + invocation.command + " --help)");
}

std::size_t ElementCount(const Layout& layout, const RegAddress& address, std::size_t values)
{
    const std::size_t elements = values * static_cast<std::size_t>(layout.elementsPerValue);
    // The driver moves area D in pairs and drops an odd last element, "Lamp" included.
    if (address.area == AreaD && elements % 2 != 0) {
        FailBadInput(layout.shape == Shape::Words16
                         ? "area D moves 16-bit elements in pairs: give an even count of 16-bit values, or a 32-bit --type"
                         : "area D moves elements in pairs: give an even count");
    }
    return elements;
}

}  // namespace mbrtu::host
