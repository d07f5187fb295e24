// Setting up a run and turning failed accesses into messages a person can act on.
#include "host/binding/session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "access/chunk_limits.h"
#include "host/binding/access_cuts.h"
#include "host/binding/failure.h"
#include "host/binding/served_offsets.h"
#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_line.h"
#include "host/report/output.h"

namespace mbrtu::host {
namespace {

std::string Attempts(const Trace& trace, std::size_t mark)
{
    // Outcomes in the order first seen, each with its count.
    std::vector<std::pair<std::string, int>> seen;
    for (const Exchange& e : trace.ExchangesSince(mark)) {
        const std::string what = Describe(e);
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

// The kind of failure the trace saw in a failed exchange.
FailureKind KindOf(const Exchange& failed)
{
    if (!failed.answered) {
        switch (failed.sendFault) {
        case LineFault::EchoDiffers: return FailureKind::AdapterEcho;
        case LineFault::NoEcho: return FailureKind::NoEcho;
        case LineFault::ConnectionLost:
        case LineFault::ConnectionDown:
        case LineFault::NotReady: return FailureKind::NotSent;
        case LineFault::None: break;
        }
        return FailureKind::ShortSend;
    }
    if (failed.replyFault == LineFault::ConnectionLost && failed.reply.empty()) return FailureKind::ConnectionClosed;
    switch (failed.outcome) {
    case ReplyClass::TimedOut: return FailureKind::Silent;
    case ReplyClass::Short: return FailureKind::Short;
    case ReplyClass::BadCrc: return FailureKind::BadCrc;
    case ReplyClass::WrongStation: return FailureKind::WrongStation;
    case ReplyClass::WrongFunction: return FailureKind::WrongFunction;
    case ReplyClass::Exception: return FailureKind::Exception;
    case ReplyClass::EchoDiffers: return FailureKind::EchoDiffers;
    case ReplyClass::ByteCount: return FailureKind::ByteCount;
    case ReplyClass::Good: break;
    }
    return FailureKind::ReplyMismatch;
}

// A reply that begins as a Modbus TCP server answers: the request's first
// two bytes back as its transaction id, protocol 0, and a length that fits a
// Modbus TCP frame. An RTU reply that failed its checks rarely looks so.
bool LooksLikeModbusTcp(const Exchange& e)
{
    constexpr std::size_t HeaderBytes = 6;
    constexpr int LeastLength = 2;      // unit and function
    constexpr int LargestLength = 254;  // unit and the largest PDU
    if (e.reply.size() < HeaderBytes || e.request.size() < 2) return false;
    const int length = e.reply[4] << 8 | e.reply[5];
    return e.reply[0] == e.request[0] && e.reply[1] == e.request[1] && e.reply[2] == 0 && e.reply[3] == 0 &&
           length >= LeastLength && length <= LargestLength;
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
// The last station the failure record keeps a bit for.
constexpr long long LastStatusStation = StationFaultBytes * 8 - 1;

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

// Elements a write had carried out before its failing request, from what
// its answered requests wrote; nothing for a write that reads first (bits
// inside registers), whose good exchanges are not all writes.
std::optional<long> ElementsWritten(const RegAddress& a, const Written& written)
{
    if (written.readsToo) return std::nullopt;
    if (a.area == AreaX) {
        if (a.kind != KindCoil) return std::nullopt;
        return written.bits;
    }
    if (a.kind == KindHoldingRegister) return written.registers;
    // Bits outside area X travel as 16-bit elements.
    return written.bits / BitsPerRegister;
}

// Elements a write carried out before it failed or was stopped: every good
// exchange of it is a request carried out in full. -1 for a read, or where
// the count cannot be told.
long ElementsDone(AccessMode mode, const RegAddress& address, const Tally& tally, std::size_t elements)
{
    if (mode != AccessMode::Write || elements == 0) return -1;
    const auto written = ElementsWritten(address, tally.written);
    return written ? std::min<long>(*written, static_cast<long>(elements)) : -1;
}

// The cause on a line of its own under a command's one message, or on the
// same line where each round prints one (poll, scan).
constexpr const char* OwnLine = "\n  ";
constexpr const char* OneLine = "; ";

DeviceSettings SettingsOf(const SessionSettings& options)
{
    DeviceSettings settings;
    settings.model = options.model;
    settings.defaultStation = options.station;
    settings.retryLimit = options.retries;
    return settings;
}

}  // namespace

Session::Session(const SessionSettings& options, Line line, bool quietNotes)
    : options_(options), trace_(options.trace, stderr, options.traceFile),
      perRequest_(static_cast<std::size_t>(options.maxPerRequest))
{
    if (line == Line::Open) {
        path_ = options.port;
        if (path_.empty()) {
            simulator_ = std::make_unique<Simulator>(options.simulator, EmbeddedSimulatorArguments(options.station));
            path_ = simulator_->PortPath();
            if (options.trace) trace_.Note("simulator started on " + path_);
        }
        OpenLine(quietNotes);
    }

    // A trace file takes every frame as a live trace does.
    SetUpPort(port_, line_.get(), &trace_, options.trace || !options.traceFile.empty());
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
    port_.unsettled.Forget();
    portGone_ = false;
    if (options_.trace) trace_.Note("port " + path_ + " open again");
    return true;
}

void Session::LimitPerRequest(std::size_t most, std::size_t wholeValues)
{
    perRequest_ = most;
    wholeValues_ = std::max<std::size_t>(wholeValues, 1);
}

bool Session::AccessOnce(AccessMode mode, const RegAddress& address, std::vector<uint16_t>& elements)
{
    const bool ok = mode == AccessMode::Write ? device_->WriteInPlace(address, elements) : device_->Read(address, elements);
    SettleAccess(port_, ok);
    return ok;
}

bool Session::Access(AccessMode mode, const RegAddress& address, std::vector<uint16_t>& elements)
{
    // Without --max-per-request the driver cuts the access itself: nothing to
    // work out (or allocate) on every exchange of a poll.
    if (perRequest_ == 0) return AccessOnce(mode, address, elements);
    const bool write = mode == AccessMode::Write;
    // The driver moves area D in pairs.
    const std::size_t whole = address.area == AreaD ? std::max<std::size_t>(wholeValues_, 2) : wholeValues_;
    const bool bitsInRegisters = write && address.kind == KindHoldingRegister && address.area != AreaX && address.bit != NoBit;
    const std::vector<AccessCut> cuts = CutAccess(address, elements.size(), perRequest_, whole, bitsInRegisters);
    if (cuts.size() == 1) return AccessOnce(mode, address, elements);
    for (const AccessCut& cut : cuts) {
        const auto first = elements.begin() + static_cast<std::ptrdiff_t>(cut.first);
        cutBuffer_.assign(first, first + static_cast<std::ptrdiff_t>(cut.count));
        if (!AccessOnce(mode, cut.address, cutBuffer_)) return false;
        if (!write) std::copy(cutBuffer_.begin(), cutBuffer_.end(), first);
    }
    return true;
}

bool Session::Probe(const RegAddress& address, std::vector<uint16_t>& elements)
{
    return Access(AccessMode::Read, address, elements);
}

RegAddress Session::Translate(const Reference& reference)
{
    // Where the type is served at other offsets, the range people need is the
    // one a read goes out for, not the (wider) one the translator takes.
    if (reference.classic.empty() && !device_->Translate(reference)) {
        const std::string outside = OffsetRefused(AccessMode::Read, reference);
        if (!outside.empty()) FailBadInput(device_->RefusalIntro(reference) + outside);
    }
    return device_->TranslateOrExplain(reference);
}

std::string Session::OffsetRefused(AccessMode mode, const Reference& reference) const
{
    // A dry run of one element at other offsets shows whether the driver
    // sends anything for this type at all, and from where to where.
    const auto sends = [&](uint32_t offset) {
        Reference other = reference;
        other.offset = offset;
        const DryRunResult run = DryRun(other, 1);
        return !(mode == AccessMode::Write ? run.write : run.read).frames.empty();
    };
    const auto served = FindServedOffsets(sends);
    if (!served || (reference.offset >= served->first && reference.offset <= served->last)) return {};
    return OffsetOutside(reference, *served);
}

Failure Session::RecordFailure(AccessMode mode, const Reference& reference, const RegAddress& address, std::size_t elements,
                               std::size_t mark)
{
    Failure f;
    f.mode = mode;
    f.station = address.station;
    f.broadcast = address.station == BroadcastStation;
    f.reference = reference.text;
    f.elements = elements;
    f.tally = trace_.Since(mark);
    f.port = path_;
    f.tcp = IsTcpPort(path_);
    // Taken before the status bit is read, which begins another access.
    f.lineFault = line_ ? line_->Fault() : std::string();
    if (StopRequested()) {
        // A stopped write says how far it got, as one that failed does.
        f.kind = FailureKind::Stopped;
        f.elementsDone = ElementsDone(mode, address, f.tally, elements);
        return lastFailure_ = f;
    }
    // A port that is gone fails every request at once: name that, not the request.
    std::error_code error;
    if (!path_.empty() && path_.front() == '/' && !std::filesystem::exists(path_, error)) {
        portGone_ = true;
        f.kind = FailureKind::PortGone;
        f.port = path_;
        return lastFailure_ = f;
    }
    if (f.tally.exchanges == 0) {
        f.kind = FailureKind::Refused;
        f.pastTheEnd = RunPastTheEnd(address, elements);
        if (f.pastTheEnd.empty()) f.offsetOutside = OffsetRefused(mode, reference);
        return lastFailure_ = f;
    }
    if (f.broadcast) {
        // No station answers a broadcast: a driver that waits for a reply to one fails it.
        bool awaited = false;
        for (const Exchange& e : trace_.ExchangesSince(mark)) awaited = awaited || e.answered;
        f.kind = awaited ? FailureKind::BroadcastAwaited : FailureKind::ShortSend;
        return lastFailure_ = f;
    }
    // Every exchange looking good to the trace while the driver still failed
    // the access: the driver found the reply did not match the request.
    f.kind = FailureKind::ReplyMismatch;
    f.everyReplyBad = f.tally.good == 0;
    for (const Exchange& e : trace_.ExchangesSince(mark)) {
        if (e.answered && e.outcome == ReplyClass::Good) continue;
        const FailureKind kind = KindOf(e);
        // A retry the line could not send because the connection closed under
        // the attempt before: that attempt says what happened.
        if (kind == FailureKind::NotSent && f.kind == FailureKind::ConnectionClosed) continue;
        f.kind = kind;
        f.exceptionCode = e.answered && e.outcome == ReplyClass::Exception ? e.exceptionCode : -1;
        f.modbusTcpReply = f.modbusTcpReply || (f.tcp && e.answered && LooksLikeModbusTcp(e));
    }
    if (f.tally.failed == 0) return lastFailure_ = f;
    f.attempts = Attempts(trace_, mark);
    if (f.tally.good > 0) f.elementsDone = ElementsDone(mode, address, f.tally, elements);
    f.statusBit = device_->StationFailed(address.station);
    return lastFailure_ = f;
}

std::string Session::FailureMessage(const Failure& f, const char* causeSeparator) const
{
    const std::string message = std::string(AccessModeName(f.mode)) + " of " + f.reference + " failed: ";
    // What the line showed first, for a failure with failed attempts to count.
    if (f.attempts.empty()) {
        std::string text = message + CauseLine(f);
        if (f.kind == FailureKind::Stopped && f.elementsDone >= 0) {
            text += "; " + std::to_string(f.elementsDone) + " of " + std::to_string(f.elements) +
                    " elements were written before the request the stop cut off";
        }
        return text;
    }
    std::string text = message + "station " + std::to_string(f.station) + " did not deliver after " +
                       std::to_string(f.tally.good) + " good and " + std::to_string(f.tally.failed) + " failed attempt" +
                       (f.tally.failed == 1 ? "" : "s") + "; the trace saw: " + f.attempts;
    if (f.elementsDone >= 0) {
        text += "; " + std::to_string(f.elementsDone) + " of " + std::to_string(f.elements) +
                " elements were written before the failing request";
    }
    if (f.statusBit) {
        text += "; station status bit (W:Lamp:0@" + std::to_string(f.station) + ") = " + (*f.statusBit ? "1" : "0");
    }
    if (!f.lineFault.empty()) text += "; " + f.lineFault;
    text += causeSeparator + std::string("cause: ") + CauseLine(f);
    if (!options_.trace) text += " (--trace shows every frame)";
    return text;
}

void Session::Fail(const std::string& message)
{
    const Failure& f = lastFailure_;
    if (options_.format == OutputFormat::Json) {
        std::vector<std::pair<std::string, Cell>> fields{
            {"error", Cell{message}}, {"kind", Cell{FailureKindName(f.kind)}}, {"cause", Cell{CauseLine(f)}}};
        if (f.exceptionCode >= 0) fields.push_back({"exception_code", Cell{std::to_string(f.exceptionCode), true}});
        if (f.elementsDone >= 0) fields.push_back({"elements_written", Cell{std::to_string(f.elementsDone), true}});
        PrintRecord(stdout, OutputFormat::Json, fields);
    }
    throw HostError(FailureExitStatus(f.kind), message);
}

std::optional<std::string> Session::TryAccess(AccessMode mode, const Reference& reference, const RegAddress& address,
                                              std::vector<uint16_t>& elements, std::size_t asked)
{
    if (portGone_ && !Reopen()) {
        return std::string(AccessModeName(mode)) + " of " + reference.text + " failed: port " + path_ +
               " is still gone (tried to open it again)";
    }
    const std::size_t mark = trace_.Mark();
    if (Access(mode, address, elements)) return std::nullopt;
    return FailureMessage(RecordFailure(mode, reference, address, asked, mark), OneLine);
}

std::optional<std::string> Session::TryRead(const Reference& reference, const RegAddress& address,
                                            std::vector<uint16_t>& elements)
{
    return TryAccess(AccessMode::Read, reference, address, elements, elements.size());
}

std::optional<std::string> Session::TryWrite(const Reference& reference, const RegAddress& address,
                                             const std::vector<uint16_t>& elements)
{
    // The driver may write into what it is given: it gets a copy, kept for all rounds.
    writeCopy_.assign(elements.begin(), elements.end());
    return TryAccess(AccessMode::Write, reference, address, writeCopy_, elements.size());
}

void Session::Read(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements)
{
    const std::size_t mark = trace_.Mark();
    if (Access(AccessMode::Read, address, elements)) return;
    Fail(FailureMessage(RecordFailure(AccessMode::Read, reference, address, elements.size(), mark), OwnLine));
}

void Session::Write(const Reference& reference, const RegAddress& address, const std::vector<uint16_t>& elements)
{
    const std::size_t mark = trace_.Mark();
    writeCopy_.assign(elements.begin(), elements.end());
    if (Access(AccessMode::Write, address, writeCopy_)) return;
    Fail(FailureMessage(RecordFailure(AccessMode::Write, reference, address, elements.size(), mark), OwnLine));
}

}  // namespace mbrtu::host
