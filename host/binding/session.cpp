// Setting up a run and turning failed accesses into messages a person can act on.
#include "host/binding/session.h"

#include <cstdio>
#include <map>

#include "host/commands/errors.h"

namespace mbrtu::host {
namespace {

std::string Attempts(const Trace& trace, std::size_t mark)
{
    // Outcomes in the order first seen, each with its count.
    std::vector<std::pair<std::string, int>> seen;
    for (const Exchange& e : trace.ExchangesSince(mark)) {
        const std::string what = e.answered ? Describe(e) : "not sent in full";
        bool found = false;
        for (auto& [text, count] : seen) {
            if (text == what) {
                ++count;
                found = true;
            }
        }
        if (!found) seen.emplace_back(what, 1);
    }
    std::string text;
    for (const auto& [what, count] : seen) {
        if (!text.empty()) text += ", ";
        text += what;
        if (count > 1) text += " x" + std::to_string(count);
    }
    return text;
}

// The embedded simulator serves stations 1 to 16, and the default station.
std::vector<std::string> EmbeddedStations(int defaultStation)
{
    constexpr int LastEmbeddedStation = 16;
    constexpr int LastSimulatedStation = 247;
    std::string stations = "1-" + std::to_string(LastEmbeddedStation);
    if (defaultStation > LastEmbeddedStation && defaultStation <= LastSimulatedStation) {
        stations += "," + std::to_string(defaultStation);
    }
    return {"--stations", stations};
}

DeviceSettings SettingsOf(const Options& options)
{
    DeviceSettings settings;
    settings.model = options.model;
    settings.defaultStation = options.station;
    settings.retryLimit = options.retries;
    return settings;
}

}  // namespace

Session::Session(const Options& options, Line line)
    : options_(options), trace_(options.trace, stderr, options.traceFile)
{
    std::vector<std::string> notes;
    if (line == Line::Open) {
        std::string path = options.port;
        if (path.empty()) {
            simulator_ = std::make_unique<Simulator>(options.simulator, EmbeddedStations(options.station));
            path = simulator_->PortPath();
            if (options.trace) trace_.Note("simulator started on " + path);
        }
        line_ = OpenLine(path, options.line, notes);
        line_->SetNoteSink([this](const std::string& text) { trace_.Note(text); });
    }
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());

    SetUpPort(port_, line_.get(), &trace_, options.line.baud, options.line.timeoutMs);
    library_ = std::make_unique<DriverLibrary>(options.driver);
    device_ = std::make_unique<Device>(library_->Init(), SettingsOf(options), port_.abi);
    // The TianHong binding sets the line speed itself.
    if (line_ && options.trace) trace_.Note("bound; line speed " + line_->SpeedText());
}

Session::~Session()
{
    device_.reset();  // closed through slot 0 while the library is still loaded
    library_.reset();
}

DryRunResult Session::DryRun(const Reference& reference, std::size_t elements) const
{
    return mbrtu::host::DryRun(library_->Init(), SettingsOf(options_), reference, elements);
}

std::string Session::FailureMessage(const char* verb, const Reference& reference, const RegAddress& address,
                                    std::size_t mark)
{
    const Tally tally = trace_.Since(mark);
    // Taken before the status bit is read, which begins another access.
    const std::string lineFault = line_ ? line_->Fault() : std::string();
    std::string message = std::string(verb) + " of " + reference.text + " failed: ";
    if (tally.exchanges == 0) {
        message += std::string("the driver sent nothing, it serves no ") + verb + " there";
        if (address.station == BroadcastStation) {
            message += "; station 0 is the broadcast address, which takes only writes that need no read first";
        }
        return message + " (mbrtu-host parse " + reference.text + " with the same --model shows what it sends)";
    }
    if (address.station == BroadcastStation) {
        // No station answers a broadcast: a driver that waits for a reply to one fails it.
        bool awaited = false;
        for (const Exchange& e : trace_.ExchangesSince(mark)) awaited = awaited || e.answered;
        return message + (awaited ? "the driver waited for an answer to the broadcast to station 0, which no "
                                    "station gives (every station may still have carried it out)"
                                  : "the broadcast frame did not go out in full");
    }
    if (tally.failed == 0) {
        return message + "station " + std::to_string(address.station) +
               " answered, but the reply did not match the request (echoed address, quantity or value)";
    }
    message += "station " + std::to_string(address.station) + " did not deliver after " +
               std::to_string(tally.good) + " good and " + std::to_string(tally.failed) + " failed attempt" +
               (tally.failed == 1 ? "" : "s") + "; the trace saw: " + Attempts(trace_, mark);
    const auto bit = device_->StationFailed(address.station);
    if (bit) message += "; station status bit (W:Lamp:0@" + std::to_string(address.station) + ") = " + (*bit ? "1" : "0");
    if (!lineFault.empty()) message += "; " + lineFault;
    if (!options_.trace) message += " (--trace shows every frame)";
    return message;
}

std::optional<std::string> Session::TryRead(const Reference& reference, const RegAddress& address,
                                            std::vector<uint16_t>& elements)
{
    const std::size_t mark = trace_.Mark();
    if (device_->Read(address, elements)) return std::nullopt;
    return FailureMessage("read", reference, address, mark);
}

void Session::Read(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements)
{
    const std::size_t mark = trace_.Mark();
    if (device_->Read(address, elements)) return;
    const std::string message = FailureMessage("read", reference, address, mark);
    if (trace_.Since(mark).exchanges == 0) FailBadInput(message);
    FailExchange(message);
}

void Session::Write(const Reference& reference, const RegAddress& address, const std::vector<uint16_t>& elements)
{
    const std::size_t mark = trace_.Mark();
    if (device_->Write(address, elements)) return;
    const std::string message = FailureMessage("write", reference, address, mark);
    if (trace_.Since(mark).exchanges == 0) FailBadInput(message);
    FailExchange(message);
}

}  // namespace mbrtu::host
