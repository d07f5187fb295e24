// The driver bound to the run's line, its accesses, and what became of the failed ones.
#include "host/binding/session.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "access/chunk_limits.h"
#include "host/binding/access_cuts.h"
#include "host/binding/failure.h"
#include "host/binding/served_offsets.h"
#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_line.h"

namespace mbrtu::host {
namespace {

std::string Attempts(const ExchangeRecord& record, std::size_t mark)
{
    // Outcomes in the order first seen, each with its count.
    std::vector<std::pair<std::string, int>> seen;
    for (const Exchange& e : record.ExchangesSince(mark)) {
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
    : options_(options), trace_(record_, options.trace, stderr, options.traceFile),
      perRequest_(static_cast<std::size_t>(options.maxPerRequest))
{
    if (trace_.Shows()) record_.Listen(&trace_);
    if (line == Line::Open) {
        run_ = std::make_unique<RunLine>(options_, trace_);
        run_->Open();
        if (!quietNotes) run_->PrintNotes();
    }

    // A trace file takes every frame as a live trace does.
    SetUpPort(port_, this->line(), &record_, trace_.Shows());
    library_ = std::make_unique<DriverLibrary>(options.driver);
    device_ = std::make_unique<Device>(library_->Init(), SettingsOf(options), port_.abi);
    // The TianHong binding sets the line speed itself.
    if (run_ && options.trace) trace_.Note("bound; line speed " + run_->line()->SpeedText());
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

const std::vector<std::string>& Session::LineNotes() const
{
    static const std::vector<std::string> none;
    return run_ ? run_->Notes() : none;
}

bool Session::Reopen()
{
    if (!portGone_) return true;
    if (!run_) return false;
    // The port record lets go of the old line first: until one opens again
    // the driver's frames go nowhere.
    port_.line = nullptr;
    port_.abi.commHandle = reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(-1));
    run_->Close();
    try {
        run_->Open();
    } catch (const HostError&) {
        return false;
    }
    // The device keeps its port record; only the line and its handle change.
    port_.line = run_->line();
    port_.abi.commHandle = run_->line()->Handle();
    port_.late = {};
    port_.unsettled.Forget();
    portGone_ = false;
    if (options_.trace) trace_.Note("port " + run_->Path() + " open again");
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

bool Session::Perform(AccessMode mode, const RegAddress& address, std::vector<uint16_t>& elements)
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
    return Perform(AccessMode::Read, address, elements);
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
    f.tally = record_.Since(mark);
    host::Line* const line = this->line();
    f.port = run_ ? run_->Path() : std::string();
    f.tcp = IsTcpPort(f.port);
    // Taken before the status bit is read, which begins another access.
    f.lineFault = line ? line->Fault() : std::string();
    if (StopRequested()) {
        // A stopped write says how far it got, as one that failed does.
        f.kind = AccessFault::Stopped;
        f.elementsDone = ElementsDone(mode, address, f.tally, elements);
        return lastFailure_ = f;
    }
    // A port that is gone fails every request at once: name that, not the request.
    if (line != nullptr && line->Gone()) {
        portGone_ = true;
        f.kind = AccessFault::PortGone;
        return lastFailure_ = f;
    }
    if (f.tally.exchanges == 0) {
        f.kind = AccessFault::Refused;
        f.pastTheEnd = RunPastTheEnd(address, elements);
        if (f.pastTheEnd.empty()) f.offsetOutside = OffsetRefused(mode, reference);
        return lastFailure_ = f;
    }
    if (f.broadcast) {
        // No station answers a broadcast: a driver that waits for a reply to one fails it.
        bool awaited = false;
        for (const Exchange& e : record_.ExchangesSince(mark)) awaited = awaited || e.answered;
        f.kind = awaited ? FailureKind(AccessFault::BroadcastAwaited) : FailureKind(ExchangeOutcome::ShortSend);
        return lastFailure_ = f;
    }
    // Every exchange looking good to the record while the driver still failed
    // the access: the driver found the reply did not match the request.
    f.kind = AccessFault::ReplyMismatch;
    f.everyReplyBad = f.tally.good == 0;
    for (const Exchange& e : record_.ExchangesSince(mark)) {
        if (!Failed(e)) continue;
        // A retry the line could not send because the connection closed under
        // the attempt before: that attempt says what happened.
        if (e.outcome == ExchangeOutcome::NotSent && f.kind == ExchangeOutcome::ConnectionClosed) continue;
        f.kind = e.outcome;
        f.exceptionCode = e.outcome == ExchangeOutcome::Exception ? e.exceptionCode : -1;
        f.modbusTcpReply = f.modbusTcpReply || (f.tcp && e.answered && LooksLikeModbusTcp(e));
    }
    if (f.tally.failed == 0) return lastFailure_ = f;
    f.attempts = Attempts(record_, mark);
    if (f.tally.good > 0) f.elementsDone = ElementsDone(mode, address, f.tally, elements);
    f.statusBit = device_->StationFailed(address.station);
    return lastFailure_ = f;
}

std::optional<Failure> Session::Access(AccessMode mode, const Reference& reference, const RegAddress& address,
                                       std::vector<uint16_t>& elements, std::size_t asked)
{
    if (portGone_ && !Reopen()) {
        Failure& f = lastFailure_;
        f = Failure{};
        f.kind = AccessFault::PortGone;
        f.mode = mode;
        f.station = address.station;
        f.reference = reference.text;
        f.elements = asked;
        f.port = run_ ? run_->Path() : std::string();
        f.stillGone = true;
        return f;
    }
    const std::size_t mark = record_.Mark();
    if (Perform(mode, address, elements)) return std::nullopt;
    return RecordFailure(mode, reference, address, asked, mark);
}

std::optional<Failure> Session::Read(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements)
{
    return Access(AccessMode::Read, reference, address, elements, elements.size());
}

std::optional<Failure> Session::Write(const Reference& reference, const RegAddress& address,
                                      const std::vector<uint16_t>& elements)
{
    // The driver may write into what it is given: it gets a copy, kept for all rounds.
    writeCopy_.assign(elements.begin(), elements.end());
    return Access(AccessMode::Write, reference, address, writeCopy_, elements.size());
}

}  // namespace mbrtu::host
