// A TCP line on POSIX: a non-blocking socket, exact-length receive with poll.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/base/errors.h"
#include "host/line/tcp_line.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_socket.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t ScratchBytes = 256;

}  // namespace

namespace tcp {

void StartSockets() {}

intptr_t ConnectOne(const addrinfo& a, Clock::time_point deadline, int& error)
{
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0 && errno != EINPROGRESS) {
        error = errno;
        ::close(fd);
        return -1;
    }
    const WaitResult waited = WaitUnlessStopped(fd, POLLOUT, deadline);
    const bool ready = waited == WaitResult::Ready;
    socklen_t size = sizeof error;
    if (!ready) {
        error = waited == WaitResult::Stopped ? EINTR : ETIMEDOUT;
    } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    if (!ready || error != 0) {
        ::close(fd);
        return -1;
    }
    // Frames are short and each waits for its answer: send them at once.
    const int on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool TimedOut(int error) { return error == ETIMEDOUT; }

std::string ErrorText(int error) { return std::strerror(error); }

std::string ResolveErrorText(int code) { return ::gai_strerror(code); }

void CloseSocket(intptr_t socket) { ::close(static_cast<int>(socket)); }

}  // namespace tcp

void TcpLine::Lost(const std::string& why, bool idle)
{
    // The socket stays open, dead, until a new one replaces it: the driver
    // may still purge through its number in this access.
    (void)::shutdown(static_cast<int>(socket_), SHUT_RDWR);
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
    const int fd = static_cast<int>(socket_);
    int sent = 0;
    const auto deadline = Deadline();
    while (sent < length) {
        const ssize_t n = ::send(fd, bytes + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Lost(std::strerror(errno), false);
            break;
        }
        if (WaitUnlessStopped(fd, POLLOUT, deadline) != WaitResult::Ready) break;
    }
    return sent;
}

int TcpLine::Read(uint8_t* bytes, int length, Clock::time_point deadline)
{
    while (connected_) {
        const int fd = static_cast<int>(socket_);
        if (WaitUnlessStopped(fd, POLLIN, deadline) != WaitResult::Ready) return 0;
        const ssize_t n = ::recv(fd, bytes, static_cast<std::size_t>(length), 0);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) {
            Lost("closed by the server", false);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Lost(std::strerror(errno), false);
        }
    }
    return 0;
}

int TcpLine::DiscardPending()
{
    int dropped = 0;
    uint8_t scratch[ScratchBytes];
    while (connected_) {
        const ssize_t n = ::recv(static_cast<int>(socket_), scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0) {
            dropped += static_cast<int>(n);
        } else {
            if (n == 0) Lost("closed by the server", true);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Lost(std::strerror(errno), true);
            break;
        }
    }
    return dropped;
}

int TcpLine::DiscardUntilQuiet(int quietMs)
{
    int dropped = DiscardPending();
    // A new connection carries nothing from before: no late reply to wait out.
    while (connected_ && !fresh_) {
        const auto quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
        if (WaitUnlessStopped(static_cast<int>(socket_), POLLIN, quietUntil) != WaitResult::Ready) break;
        dropped += DiscardPending();
    }
    return dropped;
}

std::string TcpLine::SpeedText() const { return "set on the serial server (" + Path() + ")"; }

PlcCommHandle TcpLine::Handle() const { return reinterpret_cast<PlcCommHandle>(socket_); }

}  // namespace mbrtu::host
