// A TCP line's socket calls on Windows: a non-blocking Winsock socket, waited on with select.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_socket.h"

namespace mbrtu::host {
namespace {

static_assert(static_cast<intptr_t>(INVALID_SOCKET) == tcp::NoSocket);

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

void ShutDown(intptr_t socket) { (void)shutdown(Native(socket), SD_BOTH); }

long Send(intptr_t socket, const uint8_t* bytes, int length, int& error)
{
    const int n = send(Native(socket), reinterpret_cast<const char*>(bytes), length, 0);
    error = n < 0 ? WSAGetLastError() : 0;
    return n;
}

long Receive(intptr_t socket, uint8_t* bytes, int length, int& error)
{
    const int n = recv(Native(socket), reinterpret_cast<char*>(bytes), length, 0);
    error = n < 0 ? WSAGetLastError() : 0;
    return n;
}

bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR; }

bool WaitReady(intptr_t socket, bool forWriting, Clock::time_point deadline)
{
    return Ready(Native(socket), forWriting, deadline);
}

}  // namespace tcp

}  // namespace mbrtu::host
