// What a TCP line does alike on POSIX and Windows: opening, connecting to
// the first address of the target that answers, the transfers and what
// their results say of the connection, closing; a lost connection is opened
// again before the next access, once, after a short pause.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>

#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_line.h"
#include "host/line/tcp_socket.h"

namespace mbrtu::host {
namespace {

constexpr auto ReconnectPause = std::chrono::milliseconds(200);
constexpr int ScratchBytes = 256;

}  // namespace

namespace tcp {

Transfer TransferOf(long result, int error, bool receiving)
{
    if (result > 0) return Transfer::Moved;
    if (result == 0) return receiving ? Transfer::Closed : Transfer::Again;
    return WouldBlock(error) ? Transfer::Again : Transfer::Dropped;
}

}  // namespace tcp

TcpLine::TcpLine(const TcpTarget& target, const LineTiming& timing)
    : Line("tcp:" + (target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host) + ":" + target.service,
           timing),
      target_(target), socket_(tcp::NoSocket)
{
}

std::unique_ptr<TcpLine> TcpLine::Open(const TcpTarget& target, const LineSettings& settings)
{
    if (settings.rs485) FailBadInput("--rs485 sets a serial port of this machine; the server's port is set on the server");
    tcp::StartSockets();
    // The far side's serial timing is the server's; the link itself has no character time.
    std::unique_ptr<TcpLine> line(new TcpLine(target, ResolveTiming(settings, false)));
    const std::string why = line->Connect();
    if (!why.empty() && StopRequested()) throw HostError(ExitStatus::Stopped, "stopped while connecting to " + line->Path());
    if (!why.empty()) FailSetup("cannot connect to " + line->Path() + ": " + why);
    return line;
}

TcpLine::~TcpLine() { Close(); }

std::string TcpLine::Connect()
{
    const intptr_t old = socket_;
    socket_ = tcp::NoSocket;
    connected_ = false;
    struct CloseOld {
        intptr_t socket;
        ~CloseOld()
        {
            if (socket != tcp::NoSocket) tcp::CloseSocket(socket);
        }
    } closeOld{old};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(target_.host.c_str(), target_.service.c_str(), &hints, &found);
    if (resolved != 0) return "cannot resolve " + target_.host + ": " + tcp::ResolveErrorText(resolved);
    const auto deadline = Deadline();
    int error = 0;
    for (const addrinfo* a = found; a != nullptr && !connected_; a = a->ai_next) {
        const intptr_t s = tcp::ConnectOne(*a, deadline, error);
        if (s != tcp::NoSocket) {
            socket_ = s;
            connected_ = true;
        }
    }
    freeaddrinfo(found);
    if (connected_) {
        fresh_ = true;
        closedIdle_ = false;
        return {};
    }
    if (StopRequested()) return "stopped before it connected";
    return tcp::TimedOut(error) ? "no answer within " + std::to_string(TimeoutMs()) + " ms" : tcp::ErrorText(error);
}

void TcpLine::Close()
{
    if (socket_ != tcp::NoSocket) tcp::CloseSocket(socket_);
    socket_ = tcp::NoSocket;
    connected_ = false;
}

void TcpLine::PrepareAccess()
{
    if (connected_) return;
    // A server that closed after its reply is no trouble on its side: no pause.
    if (!closedIdle_ && !SleepUnlessStopped(Clock::now() + ReconnectPause)) return;
    const std::string why = Connect();
    if (why.empty()) {
        Note("connected again to " + Path());
    } else {
        SetFault(LineFault::ConnectionDown, "the connection to " + Path() + " is down and could not be opened again (" + why +
                                                "); the next access tries once more");
        Note("reconnect failed: " + why);
    }
}

void TcpLine::Lost(const std::string& why, bool idle)
{
    // The socket stays open, dead, until a new one replaces it: the driver
    // may still purge through its number in this access.
    tcp::ShutDown(socket_);
    connected_ = false;
    closedIdle_ = idle;
    SetFault(LineFault::ConnectionLost,
             "the connection to " + Path() + " was lost (" + why + "); it is opened again before the next access");
    Note("connection lost: " + why);
}

bool TcpLine::Took(long result, int error, bool receiving, bool idle)
{
    switch (tcp::TransferOf(result, error, receiving)) {
    case tcp::Transfer::Moved: return true;
    case tcp::Transfer::Again: break;
    case tcp::Transfer::Closed: Lost("closed by the server", idle); break;
    case tcp::Transfer::Dropped: Lost(tcp::ErrorText(error), idle); break;
    }
    return false;
}

int TcpLine::Write(const uint8_t* bytes, int length)
{
    if (!connected_ && !ReopenForRequest()) return 0;
    fresh_ = false;
    int sent = 0;
    const auto deadline = Deadline();
    while (sent < length && connected_) {
        int error = 0;
        const long n = tcp::Send(socket_, bytes + sent, length - sent, error);
        if (Took(n, error, false, false)) {
            sent += static_cast<int>(n);
        } else if (connected_ && !tcp::WaitReady(socket_, true, deadline)) {
            break;
        }
    }
    return sent;
}

int TcpLine::Read(uint8_t* bytes, int length, Clock::time_point deadline)
{
    while (connected_) {
        if (!tcp::WaitReady(socket_, false, deadline)) return 0;
        int error = 0;
        const long n = tcp::Receive(socket_, bytes, length, error);
        if (Took(n, error, true, false)) return static_cast<int>(n);
    }
    return 0;
}

int TcpLine::DiscardPending()
{
    int dropped = 0;
    uint8_t scratch[ScratchBytes];
    while (connected_) {
        int error = 0;
        const long n = tcp::Receive(socket_, scratch, ScratchBytes, error);
        // Found here, a close met no request in flight.
        if (!Took(n, error, true, true)) break;
        dropped += static_cast<int>(n);
    }
    return dropped;
}

int TcpLine::DiscardUntilQuiet(int quietMs)
{
    int dropped = DiscardPending();
    // A new connection carries nothing from before: no late reply to wait out.
    while (connected_ && !fresh_) {
        if (!tcp::WaitReady(socket_, false, Clock::now() + std::chrono::milliseconds(quietMs))) break;
        dropped += DiscardPending();
    }
    return dropped;
}

std::string TcpLine::SpeedText() const { return "set on the serial server (" + Path() + ")"; }

PlcCommHandle TcpLine::Handle() const { return reinterpret_cast<PlcCommHandle>(socket_); }

bool TcpLine::ReopenForRequest()
{
    if (!closedIdle_ || StopRequested()) return false;
    const std::string why = Connect();
    if (!why.empty()) {
        closedIdle_ = false;  // the driver's retries do not try again; the next access does, after the pause
        SetFault(LineFault::ConnectionDown, "the connection to " + Path() +
                                                " closed before this request and could not be "
                                                "opened again (" +
                                                why + "); the next access tries once more");
        Note("reconnect failed: " + why);
        return false;
    }
    // Nothing was in flight when it closed: this request goes out as if it had not.
    ClearFault();
    Note("connected again to " + Path() + ", which had closed after its last reply");
    return true;
}

}  // namespace mbrtu::host
