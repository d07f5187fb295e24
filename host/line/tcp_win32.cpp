// A TCP line on Windows: a non-blocking Winsock socket, exact-length receive with select.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_line.h"
#include "host/line/tcp_socket.h"

namespace mbrtu::host {
namespace {

static_assert(static_cast<intptr_t>(INVALID_SOCKET) == tcp::NoSocket);
constexpr int ScratchBytes = 256;

std::string SocketError(int code)
{
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code), 0, text,
                   sizeof text, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

// Waits until the socket can be read (or written); false when the time ran
// out or a stop was asked for. Winsock cannot wait on the stop flag itself:
// the wait is cut into slices, each a blocking select, and the flag is
// looked at between them, so a stop ends it within one slice.
bool Ready(SOCKET s, bool forWriting, Clock::time_point deadline)
{
    constexpr auto Slice = std::chrono::milliseconds(50);
    for (;;) {
        if (StopRequested()) return false;
        const auto now = Clock::now();
        const auto left = deadline > now ? deadline - now : Clock::duration::zero();
        const long us =
            static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(left < Slice ? left : Slice).count());
        timeval wait{us / 1000000, us % 1000000};
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        fd_set failed;
        FD_ZERO(&failed);
        FD_SET(s, &failed);
        const int ready = select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, &failed, &wait);
        if (ready != 0) return ready > 0 && !StopRequested();
        if (left <= Slice) return false;
    }
}

SOCKET Native(intptr_t s) { return static_cast<SOCKET>(s); }

bool WouldBlock(int code) { return code == WSAEWOULDBLOCK || code == WSAEINTR; }

}  // namespace

namespace tcp {

// Winsock is started once, for the life of the program.
void StartSockets()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) FailSetup("Winsock did not start");
}

intptr_t ConnectOne(const addrinfo& a, Clock::time_point deadline, int& error)
{
    SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return NoSocket;
    }
    u_long nonBlocking = 1;
    (void)ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
        error = WSAGetLastError();
        closesocket(s);
        return NoSocket;
    }
    if (!Ready(s, true, deadline)) {
        int code = 0;
        int size = sizeof code;
        error = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) == 0 && code != 0 ? code
                                                                                                             : WSAETIMEDOUT;
        closesocket(s);
        return NoSocket;
    }
    int code = 0;
    int size = sizeof code;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0 || code != 0) {
        error = code != 0 ? code : WSAGetLastError();
        closesocket(s);
        return NoSocket;
    }
    // Frames are short and each waits for its answer: send them at once.
    const BOOL on = TRUE;
    (void)setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return static_cast<intptr_t>(s);
}

bool TimedOut(int error) { return error == WSAETIMEDOUT; }

std::string ErrorText(int error) { return SocketError(error); }

std::string ResolveErrorText(int code) { return SocketError(code); }

void CloseSocket(intptr_t socket) { closesocket(Native(socket)); }

}  // namespace tcp

void TcpLine::Lost(const std::string& why, bool idle)
{
    // The socket stays open, dead, until a new one replaces it: the driver
    // may still purge through its handle in this access.
    (void)shutdown(Native(socket_), SD_BOTH);
    connected_ = false;
    closedIdle_ = idle;
    SetFault(LineFault::ConnectionLost,
             "the connection to " + Path() + " was lost (" + why + "); it is opened again before the next access");
    Note("connection lost: " + why);
}

int TcpLine::Write(const uint8_t* bytes, int length)
{
    if (!connected_ && !ReopenForRequest()) return 0;
    fresh_ = false;
    int sent = 0;
    const auto deadline = Deadline();
    while (sent < length) {
        const int n = send(Native(socket_), reinterpret_cast<const char*>(bytes) + sent, length - sent, 0);
        if (n > 0) {
            sent += n;
            continue;
        }
        const int code = WSAGetLastError();
        if (!WouldBlock(code)) {
            Lost(SocketError(code), false);
            break;
        }
        if (!Ready(Native(socket_), true, deadline)) break;
    }
    return sent;
}

int TcpLine::Read(uint8_t* bytes, int length, Clock::time_point deadline)
{
    while (connected_) {
        if (!Ready(Native(socket_), false, deadline)) return 0;
        const int n = recv(Native(socket_), reinterpret_cast<char*>(bytes), length, 0);
        if (n > 0) {
            return n;
        } else if (n == 0) {
            Lost("closed by the server", false);
        } else if (!WouldBlock(WSAGetLastError())) {
            Lost(SocketError(WSAGetLastError()), false);
        }
    }
    return 0;
}

int TcpLine::DiscardPending()
{
    int dropped = 0;
    char scratch[ScratchBytes];
    while (connected_) {
        const int n = recv(Native(socket_), scratch, sizeof scratch, 0);
        if (n > 0) {
            dropped += n;
            continue;
        }
        if (n == 0) Lost("closed by the server", true);
        if (n < 0 && !WouldBlock(WSAGetLastError())) Lost(SocketError(WSAGetLastError()), true);
        break;
    }
    return dropped;
}

int TcpLine::DiscardUntilQuiet(int quietMs)
{
    int dropped = DiscardPending();
    // A new connection carries nothing from before: no late reply to wait out.
    while (connected_ && !fresh_) {
        if (!Ready(Native(socket_), false, Clock::now() + std::chrono::milliseconds(quietMs))) break;
        dropped += DiscardPending();
    }
    return dropped;
}

std::string TcpLine::SpeedText() const { return "set on the serial server (" + Path() + ")"; }

PlcCommHandle TcpLine::Handle() const { return reinterpret_cast<PlcCommHandle>(socket_); }

}  // namespace mbrtu::host
