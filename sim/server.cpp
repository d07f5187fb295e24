#include "sim/server.h"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "sim/faults.h"
#include "sim/identity.h"

namespace mbrtu::sim {
namespace {

using Clock = std::chrono::steady_clock;

// A request ends at this much silence when its length is not known from its
// bytes; a partial request is dropped after it.
constexpr int SilenceMs = 50;
// How long the last answer may wait to be read before the simulator exits.
constexpr int ReaderGraceMs = 1000;
// How long the last answer may take to reach the far end of the terminal.
constexpr int SettleMs = 100;

timespec Millis(int ms)
{
    timespec t{};
    t.tv_sec = ms / 1000;
    t.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
    return t;
}

timespec Nanos(std::chrono::nanoseconds ns)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    return t;
}

std::string MsText(Clock::duration d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", std::chrono::duration<double, std::milli>(d).count());
    return text;
}

// The end, one past the last entry, of what a read or write request reaches;
// 0 for a function that reaches no table entries.
uint32_t RequestEnd(std::span<const uint8_t> request)
{
    constexpr std::size_t QuantityEnd = 6;
    if (request.size() < QuantityEnd) return 0;
    const uint32_t first = static_cast<uint32_t>(request[2] << 8 | request[3]);
    const uint32_t quantity = static_cast<uint32_t>(request[4] << 8 | request[5]);
    switch (request[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 15:
    case 16: return first + quantity;
    case 5:
    case 6: return first + 1;
    default: return 0;
    }
}

}  // namespace

Server::Server(const Options& options, Line& line, StationTables& tables, const sigset_t& waitMask,
               const volatile sig_atomic_t& stop)
    : options_(options), line_(line), tables_(tables), waitMask_(waitMask), stop_(stop), timing_(options.baud)
{
    input_.reserve(MaxRequestBytes);
}

Server::~Server()
{
    if (context_ != nullptr) modbus_free(context_);  // never connected: nothing to close
    if (replyRead_ >= 0) close(replyRead_);
    if (replyWrite_ >= 0) close(replyWrite_);
}

bool Server::Start(std::string& error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    replyRead_ = fds[0];
    replyWrite_ = fds[1];
    // The device name is never opened: the context only builds answers.
    context_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (context_ == nullptr || modbus_set_socket(context_, replyWrite_) != 0) {
        error = std::string("libmodbus context: ") + modbus_strerror(errno);
        return false;
    }
    // Before an exception for a bad address or quantity libmodbus waits its
    // response timeout (0.5 s by default) and flushes the line; an answer
    // that late looks like silence to a master. One microsecond is its least.
    (void)modbus_set_response_timeout(context_, 0, 1);
    // The kernel may otherwise end a sleep up to 50 us late, half a
    // character at 115200 bit/s.
    if (options_.pace) (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    started_ = Clock::now();
    LogLineSettings();
    return true;
}

void Server::LogLineSettings()
{
    if (!options_.log) return;
    if (line_.ListenFd() >= 0) Log("tcp", {}, "listening on " + line_.Name() + ", one master at a time");
    if (options_.pace) {
        Log("line", {},
            "pace " + std::to_string(options_.baud) + " bit/s, " + std::to_string(BitsPerCharacter) +
                " bits a character: " + MsText(timing_.Characters(1)) + " a character, " + MsText(timing_.Silence()) +
                " of silence before each answer");
    }
    if (options_.echo) Log("line", {}, "echo: every byte received is sent back as it comes");
    if (options_.minGapMs > 0) {
        char text[96];
        std::snprintf(text, sizeof text, "min-gap %g ms: a request sooner after the last answer gets none", options_.minGapMs);
        Log("line", {}, text);
    }
}

int Server::Run()
{
    const bool timed = options_.seconds > 0;
    const auto deadline = started_ +
                          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.seconds));
    uint8_t chunk[512];
    while (!done_ && !stop_) {
        int waitMs = (!input_.empty() || discarding_) ? SilenceMs : -1;
        if (timed) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            waitMs = waitMs < 0 ? static_cast<int>(std::min<long long>(left, 1 << 30))
                                : std::min(waitMs, static_cast<int>(left));
        }
        // The line's data and, on TCP, the listener where a new master waits.
        pollfd p[2]{{line_.Fd(), POLLIN, 0}, {line_.ListenFd(), POLLIN, 0}};
        const timespec t = Millis(waitMs < 0 ? 0 : waitMs);
        const int rc = ppoll(p, 2, waitMs < 0 ? nullptr : &t, &waitMask_);
        if (rc < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "mbrtu-sim: waiting for requests: %s\n", strerror(errno));
            return 1;
        }
        if (rc == 0) {
            if (timed && Clock::now() >= deadline) break;
            // The line went quiet: whatever is pending ends here.
            if (discarding_) {
                discarding_ = false;
            } else if (!input_.empty()) {
                if (FrameLength(input_) < 0) {
                    HandleFrame(input_);
                } else {
                    SeenOnLine(true);
                    Log("dropped", input_, "incomplete request");
                }
                input_.clear();
            }
            continue;
        }
        if ((p[1].revents & POLLIN) != 0) {
            // What the old master had sent is lost with it.
            std::string note;
            if (line_.TakeNewPeer(note)) {
                Log("tcp", {}, note);
                input_.clear();
                discarding_ = false;
            }
            continue;
        }
        if (p[0].revents == 0) continue;
        if ((p[0].revents & POLLIN) == 0) {
            if (line_.CanDropPeer()) {
                LoseMaster("disconnected");
                continue;
            }
            std::fprintf(stderr, "mbrtu-sim: the terminal's master end reports an error\n");
            return 1;
        }
        const ssize_t got = read(line_.Fd(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            if (line_.CanDropPeer()) {
                LoseMaster("disconnected");
                continue;
            }
            std::fprintf(stderr, "mbrtu-sim: reading requests: %s\n", strerror(errno));
            return 1;
        }
        if (got == 0) {
            if (line_.CanDropPeer()) LoseMaster("disconnected");
            continue;
        }
        Received(std::span(chunk, static_cast<std::size_t>(got)));
    }
    if (done_) WaitForReader();
    if (options_.log) std::fprintf(stderr, "mbrtu-sim: %llu requests served\n", static_cast<unsigned long long>(requests_));
    return 0;
}

void Server::Received(std::span<const uint8_t> bytes)
{
    const auto now = Clock::now();
    // On a real line the master's bytes follow one another at its speed:
    // the last of them has passed only so many characters after the first.
    auto start = now;
    if (options_.pace) {
        start = std::max(now, lineFree_);
        lineFree_ = start + timing_.Characters(bytes.size());
    }
    // An adapter's echo is the master's own bytes, on the line as they are
    // sent. They belong to the request after the last one counted.
    if (options_.echo) {
        std::vector<uint8_t> echo(bytes.begin(), bytes.end());
        const bool bad = options_.faults.Falls(FaultKind::BadEcho, requests_ + 1);
        if (bad) echo.back() ^= 0xFF;
        const bool sent = options_.pace ? SendPaced(echo, start) : Send(echo);
        if (sent) Log("echo", echo, bad ? "bad-echo" : "");
    }
    if (discarding_) {
        Log("dropped", bytes, "after a bad frame");
        return;
    }
    if (input_.empty()) frameArrived_ = start;
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    TakeFrames();
}

// Serves every complete request at the front of the input.
void Server::TakeFrames()
{
    while (!input_.empty() && !done_) {
        const int length = FrameLength(input_);
        if (length == 0 || length < 0) break;  // more bytes, or the silence that ends it
        if (input_.size() < static_cast<std::size_t>(length)) break;
        const std::vector<uint8_t> frame(input_.begin(), input_.begin() + length);
        input_.erase(input_.begin(), input_.begin() + length);
        HandleFrame(frame);
        if (discarding_) {
            if (!input_.empty()) Log("dropped", input_, "after a bad frame");
            input_.clear();
        }
    }
    if (input_.size() >= MaxRequestBytes) {
        SeenOnLine(true);
        Log("dropped", input_, "no request fits these bytes");
        input_.clear();
        discarding_ = true;
    }
}

void Server::HandleFrame(std::span<const uint8_t> frame)
{
    if (frame.size() < 4 || !CrcIsGood(frame)) {
        SeenOnLine(true);
        Log("dropped", frame, "bad CRC");
        discarding_ = true;
        return;
    }
    const uint8_t station = frame[0];
    // A station still turning its transceiver around does not hear the frame at all.
    if (TooSoon(frame)) return;
    SeenOnLine(false);
    if (station == BroadcastStation) {
        // libmodbus carries out a broadcast and sends nothing; of the
        // simulator's own functions only clearing the counters acts.
        const bool own = frame[1] == FunctionCode::Diagnostics || frame[1] == FunctionCode::ReportServerId ||
                         frame[1] == FunctionCode::EncapsulatedInterface;
        for (uint8_t s : tables_.Stations()) {
            LineCounters& c = counters_[s];
            ++c.serverMessages;
            ++c.noResponse;
            if (frame[1] == FunctionCode::Diagnostics && ClearsCounters(frame)) c = LineCounters{};
            if (!own) (void)modbus_reply(context_, frame.data(), static_cast<int>(frame.size()), tables_.For(s));
        }
        (void)TakeReply();
        Log("rx", frame, "broadcast, carried out on every station");
        return;
    }
    modbus_mapping_t* table = tables_.For(station);
    if (table == nullptr) {
        Log("rx", frame, "station " + std::to_string(station) + " not served: no answer");
        return;
    }
    ++requests_;
    ++counters_[station].serverMessages;
    Log("rx", frame, "request " + std::to_string(requests_));
    Answer(station, frame, table);
    if (options_.requests != 0 && requests_ >= options_.requests) done_ = true;
}

// A device still turning its transceiver around does not hear a request
// that comes too soon after its answer.
bool Server::TooSoon(std::span<const uint8_t> frame)
{
    if (options_.minGapMs <= 0 || !answered_) return false;
    const auto gap = frameArrived_ - lastAnswerEnd_;
    if (gap >= std::chrono::duration<double, std::milli>(options_.minGapMs)) return false;
    char text[128];
    std::snprintf(text, sizeof text, "too soon: %s after the last answer, under --min-gap %g ms: no answer",
                  MsText(gap).c_str(), options_.minGapMs);
    Log("rx", frame, text);
    return true;
}

bool Server::FaultsFallOn(uint8_t station) const
{
    const std::vector<uint8_t>& only = options_.faultStations;
    return only.empty() || std::find(only.begin(), only.end(), station) != only.end();
}

bool Server::Knows(uint8_t station, uint8_t function) const
{
    const std::vector<uint8_t>& unknown = options_.silentFunctions;
    return std::find(unknown.begin(), unknown.end(), function) == unknown.end() || !FaultsFallOn(station);
}

int Server::FrameLength(std::span<const uint8_t> head) const
{
    if (head.size() >= 2 && head[0] != BroadcastStation && !Knows(head[0], head[1])) return -1;
    return RequestLength(head);
}

void Server::Answer(uint8_t station, std::span<const uint8_t> request, modbus_mapping_t* table)
{
    // A station outside --fault-stations answers without faults.
    static const FaultPlan None{};
    const FaultPlan& faults = FaultsFallOn(station) ? options_.faults : None;
    LineCounters& counters = counters_[station];
    if (!Knows(station, request[1])) {
        ++counters.noResponse;
        Log("--", {}, "function " + std::to_string(request[1]) + " not known here (--silent-functions): no answer");
        return;
    }
    if (options_.mapSize != 0 && RequestEnd(request) > options_.mapSize) {
        ++counters.noResponse;
        Log("--", {}, "outside the map of " + std::to_string(options_.mapSize) + " entries: no answer");
        return;
    }
    if (faults.Falls(FaultKind::Drop, requests_)) {
        ++counters.noResponse;
        LoseMaster("drop: connection closed, no answer");
        return;
    }
    if (faults.Falls(FaultKind::Silent, requests_)) {
        ++counters.noResponse;
        Log("--", {}, "silent: no answer");
        return;
    }
    std::vector<uint8_t> answer;
    std::string note;
    if (faults.Falls(FaultKind::Exception, requests_)) {
        answer = ExceptionFrame(station, request[1], faults.exceptionCode);
        note = "exception";
    } else if (answer = OwnAnswer(station, request); answer.empty()) {
        const int rc = modbus_reply(context_, request.data(), static_cast<int>(request.size()), table);
        answer = TakeReply();
        // libmodbus 3.1 gives up on some functions (0x07) without answering.
        if (rc < 0 && answer.empty()) answer = ExceptionFrame(station, request[1], ExceptionCode::IllegalFunction);
    }
    if (answer.size() >= 2 && (answer[1] & ExceptionFlag) != 0) ++counters.exceptionErrors;
    if (request[1] == FunctionCode::Diagnostics && ClearsCounters(request) && answer.size() >= 2 &&
        (answer[1] & ExceptionFlag) == 0) {
        counters = LineCounters{};
    }
    ApplyByteFaults(faults, requests_, answer);
    for (FaultKind k : {FaultKind::WrongFunction, FaultKind::WrongStation, FaultKind::BadCount, FaultKind::BadCrc,
                        FaultKind::Short, FaultKind::Noise, FaultKind::Late}) {
        if (faults.Falls(k, requests_)) note += (note.empty() ? "" : ", ") + std::string(NameOf(k));
    }
    if (faults.Falls(FaultKind::Late, requests_) && !Pause(faults.lateMs)) return;
    if (SendAnswer(answer)) Log("tx", answer, note);
}

std::vector<uint8_t> Server::OwnAnswer(uint8_t station, std::span<const uint8_t> request)
{
    switch (request[1]) {
    case FunctionCode::Diagnostics: return DiagnosticsAnswer(request, counters_[station]);
    case FunctionCode::ReportServerId: return ServerIdAnswer(options_.identity, station);
    case FunctionCode::EncapsulatedInterface:
        if (request[2] != MeiReadDeviceId) return {};
        // Without --identity the station has nothing to tell: it does not serve the function.
        if (!options_.identity.Given())
            return ExceptionFrame(station, FunctionCode::EncapsulatedInterface, ExceptionCode::IllegalFunction);
        return IdentificationAnswer(options_.identity, request);
    default: return {};
    }
}

void Server::SeenOnLine(bool bad)
{
    for (uint8_t s : tables_.Stations()) {
        ++counters_[s].busMessages;
        if (bad) ++counters_[s].busErrors;
    }
}

bool Server::SendAnswer(std::span<const uint8_t> bytes)
{
    bool sent;
    if (options_.pace) {
        const auto start = std::max(Clock::now(), lineFree_ + timing_.Silence());
        sent = SendPaced(bytes, start);
        lineFree_ = start + timing_.Characters(bytes.size());
        lastAnswerEnd_ = lineFree_;
    } else {
        sent = Send(bytes);
        lastAnswerEnd_ = Clock::now();
    }
    answered_ = true;
    return sent;
}

// Writes each byte when it would have arrived on the line from `start`: its
// last bit passed. Bytes that fell due together go in one write; every time
// is taken from `start`, so a late wake-up is caught up, never carried on.
bool Server::SendPaced(std::span<const uint8_t> bytes, Clock::time_point start)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto due = std::min<uint64_t>(bytes.size(), timing_.CharactersIn(Clock::now() - start));
        if (due > sent) {
            if (!Send(bytes.subspan(sent, due - sent))) return false;
            sent = due;
            continue;
        }
        if (!SleepUntil(start + timing_.Characters(sent + 1))) return false;
    }
    return true;
}

std::vector<uint8_t> Server::TakeReply()
{
    std::vector<uint8_t> reply;
    uint8_t buf[512];
    while (true) {
        const ssize_t n = read(replyRead_, buf, sizeof buf);
        if (n <= 0) break;
        reply.insert(reply.end(), buf, buf + n);
    }
    return reply;
}

bool Server::Send(std::span<const uint8_t> bytes)
{
    const auto giveUp = Clock::now() + std::chrono::seconds(1);
    while (!bytes.empty()) {
        if (line_.Fd() < 0) return false;
        const ssize_t n = write(line_.Fd(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            if (line_.CanDropPeer()) {
                LoseMaster("disconnected");
                return false;
            }
            std::fprintf(stderr, "mbrtu-sim: writing an answer: %s\n", strerror(errno));
            return false;
        }
        // The terminal's buffer is full: nobody has read the earlier answers.
        if (Clock::now() >= giveUp || stop_) {
            Log("dropped", bytes, "the terminal's reader does not read");
            return false;
        }
        pollfd p{line_.Fd(), POLLOUT, 0};
        const timespec t = Millis(10);
        (void)ppoll(&p, 1, &t, &waitMask_);
    }
    return true;
}

// The master is gone or cut off; a line that can wait for the next one goes on.
void Server::LoseMaster(const char* why)
{
    Log("tcp", {}, why);
    line_.DropPeer();
    input_.clear();
    discarding_ = false;
}

bool Server::SleepUntil(Clock::time_point when)
{
    while (!stop_) {
        const auto left = when - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        const timespec t = Nanos(std::chrono::duration_cast<std::chrono::nanoseconds>(left));
        (void)ppoll(nullptr, 0, &t, &waitMask_);
    }
    return false;
}

bool Server::Pause(unsigned ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!stop_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return true;
        const timespec t = Millis(static_cast<int>(std::min<long long>(left, 1 << 30)));
        (void)ppoll(nullptr, 0, &t, &waitMask_);
    }
    return false;
}

// The master end's close hangs the terminal up and its unread bytes are lost:
// give the last answer a moment to be read.
void Server::WaitForReader()
{
    // The terminal hands written bytes to the far end asynchronously: the last
    // answer may not be readable there yet. Wait until it has shown up and
    // been read, or for a short while if it never shows (already read).
    const auto until = Clock::now() + std::chrono::milliseconds(ReaderGraceMs);
    const auto settle = Clock::now() + std::chrono::milliseconds(SettleMs);
    bool seen = false;
    while (!stop_ && Clock::now() < until) {
        if (line_.PendingForReader() > 0) {
            seen = true;
        } else if (seen || Clock::now() >= settle) {
            break;
        }
        const timespec t = Millis(2);
        (void)ppoll(nullptr, 0, &t, &waitMask_);
    }
}

void Server::Log(const char* what, std::span<const uint8_t> bytes, const std::string& note)
{
    if (!options_.log) return;
    const double at = std::chrono::duration<double>(Clock::now() - started_).count();
    std::string line;
    char text[16];
    std::snprintf(text, sizeof text, "%9.3f ", at);
    line += text;
    line += what;
    for (uint8_t b : bytes) {
        std::snprintf(text, sizeof text, " %02X", b);
        line += text;
    }
    if (!note.empty()) line += "  (" + note + ")";
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace mbrtu::sim
