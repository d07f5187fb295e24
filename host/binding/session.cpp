// Setting up a run and turning failed accesses into messages a person can act on.
#include "host/binding/session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "access/chunk_limits.h"
#include "host/binding/access_cuts.h"
#include "host/commands/errors.h"
#include "host/line/stop_request.h"
#include "host/report/output.h"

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

// What each way of failing usually means on a real line, in one line.
struct CauseRow {
    ReplyClass seen;
    const char* kind;
    const char* cause;
};

constexpr CauseRow CauseRows[] = {
    {ReplyClass::TimedOut, "silent",
     "no byte came back: check the station number, the baud rate, the wiring or A/B polarity, and the termination"},
    {ReplyClass::Short, "short",
     "the reply stopped short: a wrong baud rate, a noisy line, or a --timeout too short for this line"},
    {ReplyClass::BadCrc, "bad-crc",
     "bytes came back with bad CRCs: a wrong baud rate or parity, noise on the line, or a second master"},
    {ReplyClass::WrongStation, "wrong-station",
     "a reply came from another station: check the station number, or two devices share one address"},
    {ReplyClass::WrongFunction, "wrong-function",
     "the reply names another function: a second master on the line, or a device that is not a Modbus slave"},
    {ReplyClass::EchoDiffers, "echo-differs",
     "the station answered the write with other values than were sent: it may not have written them as asked"},
};

FailureCause CauseOf(const Exchange* failed, int station)
{
    FailureCause c;
    if (failed == nullptr) {
        c.kind = "echo-differs";
        c.cause = "station " + std::to_string(station) +
                  " answered, but the reply did not match the request (echoed address, quantity or value)";
        return c;
    }
    const ReplyClass seen = failed->answered ? failed->outcome : ReplyClass::TimedOut;
    if (seen == ReplyClass::Exception) {
        c.kind = "exception";
        c.exceptionCode = failed->exceptionCode;
        c.cause = "station " + std::to_string(station) + " refused the request with exception " +
                  std::to_string(failed->exceptionCode) + " (" + ExceptionName(failed->exceptionCode) + ")";
        if (failed->exceptionCode == 2) c.cause += ": that register does not exist on this device";
        if (failed->exceptionCode == 1) c.cause += ": this device does not serve that function";
        if (failed->exceptionCode == 3) c.cause += ": the device takes no such quantity or value there";
        return c;
    }
    if (!failed->answered) {
        c.kind = "short-send";
        c.cause = "the frame could not be sent in full: the port took no more bytes";
        return c;
    }
    for (const CauseRow& row : CauseRows) {
        if (row.seen == seen) {
            c.kind = row.kind;
            c.cause = row.cause;
        }
    }
    return c;
}

// The last wire element an access of `count` elements reaches, where that
// can be told from the address alone (-1 otherwise).
long long LastWireElement(const RegAddress& a, std::size_t count)
{
    const long long n = a.offset;
    const long long k = static_cast<long long>(count);
    const bool registers = a.kind == KindInputRegister || a.kind == KindHoldingRegister;
    const bool bits = a.kind == KindCoil || a.kind == KindDiscreteInput;
    if (a.area == AreaX && bits) return n + k - 1;
    if (a.area == AreaX && registers) return (n + k - 1) / BitsPerRegister;
    if (a.area != AreaX && bits) return BitsPerRegister * (n + k) - 1;
    if (a.area != AreaX && registers) return n + k - 1;
    return -1;
}

constexpr long long LastElement = 65535;
constexpr long long LastStatusStation = 255;

// Why the driver sent nothing, when the reason is a run past the end.
std::string RunPastTheEnd(const RegAddress& a, std::size_t count)
{
    if (a.kind == KindStationStatus) {
        const long long last = static_cast<long long>(a.station) + static_cast<long long>(count) - 1;
        if (last > LastStatusStation) {
            return "its last station, " + std::to_string(last) + ", lies past " + std::to_string(LastStatusStation);
        }
        return {};
    }
    const long long last = LastWireElement(a, count);
    if (LastWireElement(a, 1) <= LastElement && last > LastElement) {
        return "its last element, " + std::to_string(last) + ", lies past " + std::to_string(LastElement);
    }
    return {};
}

// Elements a write had carried out after its first `requests` requests, as
// the driver cuts it; nothing for a write that reads first (bits inside
// registers), whose good exchanges are not all writes. A TianHong register
// chunk of up to 125 elements goes out as 123 registers and the rest.
std::optional<long> ElementsWritten(Family family, const RegAddress& a, long requests)
{
    const bool registers = a.kind == KindHoldingRegister;
    if (a.area == AreaX) {
        if (a.kind != KindCoil) return std::nullopt;
        return requests * MaxWriteCoils;
    }
    if (registers && a.bit != NoBit) return std::nullopt;
    if (!registers) return requests * MaxWriteWords;
    if (family == Family::TianHong) return requests / 2 * MaxReadRegisters + requests % 2 * MaxWriteRegisters;
    return requests * (a.area == AreaD ? ValueElements : MaxWriteRegisters);
}

// The cause on a line of its own under a command's one message, or on the
// same line where each round prints one (poll, scan).
constexpr const char* OwnLine = "\n  ";
constexpr const char* OneLine = "; ";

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

Session::Session(const Options& options, Line line, bool quietNotes)
    : options_(options), trace_(options.trace, stderr, options.traceFile),
      perRequest_(static_cast<std::size_t>(options.maxPerRequest))
{
    if (line == Line::Open) {
        path_ = options.port;
        if (path_.empty()) {
            simulator_ = std::make_unique<Simulator>(options.simulator, EmbeddedStations(options.station));
            path_ = simulator_->PortPath();
            if (options.trace) trace_.Note("simulator started on " + path_);
        }
        OpenLine(quietNotes);
    }

    // A trace file takes every frame as a live trace does.
    SetUpPort(port_, line_.get(), &trace_, options.line.baud, options.line.timeoutMs,
              options.trace || !options.traceFile.empty());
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

void Session::OpenLine(bool quietNotes)
{
    notes_.clear();
    line_ = host::OpenLine(path_, options_.line, notes_);
    line_->SetNoteSink([this](const std::string& text) { trace_.Note(text); });
    if (!quietNotes) {
        for (const std::string& note : notes_) std::fprintf(stderr, "%s\n", note.c_str());
    }
}
bool Session::Reopen()
{
    if (!portGone_) return true;
    try {
        line_.reset();
        OpenLine(true);
    } catch (const HostError&) {
        return false;
    }
    // The device keeps its port record; only the line and its handle change.
    port_.line = line_.get();
    port_.abi.commHandle = line_->Handle();
    port_.late = {};
    portGone_ = false;
    if (options_.trace) trace_.Note("port " + path_ + " open again");
    return true;
}

void Session::LimitPerRequest(std::size_t most, std::size_t wholeValues)
{
    perRequest_ = most;
    wholeValues_ = std::max<std::size_t>(wholeValues, 1);
}

bool Session::AccessOnce(bool write, const RegAddress& address, std::vector<uint16_t>& elements)
{
    const bool ok = write ? device_->WriteInPlace(address, elements) : device_->Read(address, elements);
    SettleAccess(port_, ok);
    return ok;
}

bool Session::Access(bool write, const RegAddress& address, std::vector<uint16_t>& elements)
{
    cutDone_ = 0;
    failedCut_.reset();
    // The driver moves area D in pairs.
    const std::size_t whole = address.area == AreaD ? std::max<std::size_t>(wholeValues_, 2) : wholeValues_;
    const bool bitsInRegisters = write && address.kind == KindHoldingRegister && address.area != AreaX && address.bit != NoBit;
    const std::vector<AccessCut> cuts = CutAccess(address, elements.size(), perRequest_, whole, bitsInRegisters);
    if (cuts.size() == 1) return AccessOnce(write, address, elements);
    for (const AccessCut& cut : cuts) {
        const auto first = elements.begin() + static_cast<std::ptrdiff_t>(cut.first);
        cutBuffer_.assign(first, first + static_cast<std::ptrdiff_t>(cut.count));
        const std::size_t mark = trace_.Mark();
        if (!AccessOnce(write, cut.address, cutBuffer_)) {
            failedCut_ = cut.address;
            failedCutMark_ = mark;
            return false;
        }
        if (!write) std::copy(cutBuffer_.begin(), cutBuffer_.end(), first);
        cutDone_ += cut.count;
    }
    return true;
}

bool Session::Probe(const RegAddress& address, std::vector<uint16_t>& elements) { return Access(false, address, elements); }

std::string Session::FailureMessage(const char* verb, const Reference& reference, const RegAddress& address,
                                    std::size_t elements, std::size_t mark, const char* causeSeparator)
{
    const Tally tally = trace_.Since(mark);
    lastFailure_ = FailureCause{};
    // Taken before the status bit is read, which begins another access.
    const std::string lineFault = line_ ? line_->Fault() : std::string();
    std::string message = std::string(verb) + " of " + reference.text + " failed: ";
    if (StopRequested()) {
        lastFailure_.kind = "stopped";
        lastFailure_.cause = "stopped by a signal before the station answered";
        return message + lastFailure_.cause;
    }
    // A port that is gone fails every request at once: name that, not the request.
    std::error_code error;
    if (!path_.empty() && path_.front() == '/' && !std::filesystem::exists(path_, error)) {
        portGone_ = true;
        lastFailure_.kind = "port-gone";
        lastFailure_.cause = "port " + path_ + " is gone (an adapter unplugged, a terminal closed)";
        return message + lastFailure_.cause;
    }
    if (tally.exchanges == 0) {
        lastFailure_.kind = "refused";
        const std::string past = RunPastTheEnd(address, elements);
        if (!past.empty()) {
            lastFailure_.cause = "the driver sent nothing: " + past;
        } else {
            lastFailure_.cause = "the driver sent nothing, it serves no " + std::string(verb) + " there";
            if (address.station == BroadcastStation) {
                lastFailure_.cause += "; station 0 is the broadcast address, which takes only writes that need no read first";
            }
            lastFailure_.cause += " (mbrtu-host parse " + reference.text + " with the same --model shows what it sends)";
        }
        return message + lastFailure_.cause;
    }
    if (address.station == BroadcastStation) {
        // No station answers a broadcast: a driver that waits for a reply to one fails it.
        bool awaited = false;
        for (const Exchange& e : trace_.ExchangesSince(mark)) awaited = awaited || e.answered;
        lastFailure_.kind = awaited ? "broadcast-awaited" : "short-send";
        lastFailure_.cause = awaited ? "the driver waited for an answer to the broadcast to station 0, which no "
                                       "station gives (every station may still have carried it out)"
                                     : "the broadcast frame did not go out in full";
        return message + lastFailure_.cause;
    }
    const Exchange* lastFailed = nullptr;
    for (const Exchange& e : trace_.ExchangesSince(mark)) {
        if (!e.answered || e.outcome != ReplyClass::Good) lastFailed = &e;
    }
    lastFailure_ = CauseOf(lastFailed, address.station);
    if (tally.failed == 0) return message + lastFailure_.cause;

    message += "station " + std::to_string(address.station) + " did not deliver after " + std::to_string(tally.good) +
               " good and " + std::to_string(tally.failed) + " failed attempt" + (tally.failed == 1 ? "" : "s") +
               "; the trace saw: " + Attempts(trace_, mark);
    // Every good exchange of a failed write is a request carried out in full.
    if (std::string(verb) == "write" && tally.good > 0 && elements > 0) {
        // An access cut into calls: the calls done, and what the failing one carried out.
        const RegAddress& failing = failedCut_ ? *failedCut_ : address;
        const long good = failedCut_ ? trace_.Since(failedCutMark_).good : tally.good;
        if (const auto written = ElementsWritten(device_->family(), failing, good)) {
            const long done = std::min<long>(static_cast<long>(cutDone_) + *written, static_cast<long>(elements));
            lastFailure_.elementsDone = done;
            message += "; " + std::to_string(done) + " of " + std::to_string(elements) +
                       " elements were written before the failing request";
        }
    }
    const auto bit = device_->StationFailed(address.station);
    if (bit) message += "; station status bit (W:Lamp:0@" + std::to_string(address.station) + ") = " + (*bit ? "1" : "0");
    if (!lineFault.empty()) message += "; " + lineFault;
    message += causeSeparator + std::string("cause: ") + lastFailure_.cause;
    if (!options_.trace) message += " (--trace shows every frame)";
    return message;
}

void Session::Fail(const std::string& message, std::size_t mark)
{
    if (options_.format == OutputFormat::Json) {
        std::vector<std::pair<std::string, Cell>> fields{
            {"error", Cell{message}}, {"kind", Cell{lastFailure_.kind}}, {"cause", Cell{lastFailure_.cause}}};
        if (lastFailure_.exceptionCode >= 0) {
            fields.push_back({"exception_code", Cell{std::to_string(lastFailure_.exceptionCode), true}});
        }
        if (lastFailure_.elementsDone >= 0) {
            fields.push_back({"elements_written", Cell{std::to_string(lastFailure_.elementsDone), true}});
        }
        PrintRecord(stdout, OutputFormat::Json, fields);
    }
    if (StopRequested()) throw HostError(static_cast<ExitStatus>(StoppedExitStatus), message);
    if (trace_.Since(mark).exchanges == 0 && lastFailure_.kind == "refused") FailBadInput(message);
    FailExchange(message);
}

std::optional<std::string> Session::TryRead(const Reference& reference, const RegAddress& address,
                                            std::vector<uint16_t>& elements)
{
    if (portGone_ && !Reopen())
        return "read of " + reference.text + " failed: port " + path_ + " is still gone (tried to open it again)";
    const std::size_t mark = trace_.Mark();
    if (Access(false, address, elements)) return std::nullopt;
    return FailureMessage("read", reference, address, elements.size(), mark, OneLine);
}

std::optional<std::string> Session::TryWrite(const Reference& reference, const RegAddress& address,
                                             const std::vector<uint16_t>& elements)
{
    if (portGone_ && !Reopen())
        return "write of " + reference.text + " failed: port " + path_ + " is still gone (tried to open it again)";
    const std::size_t mark = trace_.Mark();
    // The driver may write into what it is given: it gets a copy, kept for all rounds.
    writeCopy_.assign(elements.begin(), elements.end());
    if (Access(true, address, writeCopy_)) return std::nullopt;
    return FailureMessage("write", reference, address, elements.size(), mark, OneLine);
}

void Session::Read(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements)
{
    const std::size_t mark = trace_.Mark();
    if (Access(false, address, elements)) return;
    Fail(FailureMessage("read", reference, address, elements.size(), mark, OwnLine), mark);
}

void Session::Write(const Reference& reference, const RegAddress& address, const std::vector<uint16_t>& elements)
{
    const std::size_t mark = trace_.Mark();
    writeCopy_.assign(elements.begin(), elements.end());
    if (Access(true, address, writeCopy_)) return;
    Fail(FailureMessage("write", reference, address, elements.size(), mark, OwnLine), mark);
}

}  // namespace mbrtu::host
