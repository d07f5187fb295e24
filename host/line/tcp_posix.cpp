// A TCP line's socket calls on POSIX: a non-blocking socket, waited on with poll.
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
#include "host/line/stop_request.h"
#include "host/line/tcp_socket.h"

namespace mbrtu::host::tcp {

// POSIX sockets need no start-up; the empty function gives callers shared by both platforms
// something to call.
void StartSockets() {}

intptr_t ConnectOne(const addrinfo& a, Clock::time_point deadline, int& error)
{
    // Non-blocking, so that connect returns at once and the deadline is kept by the wait below;
    // close-on-exec keeps the descriptor out of programs started with exec.
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // EINPROGRESS is how a non-blocking connect says it has begun. errno is copied before close,
    // which may overwrite it.
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0 && errno != EINPROGRESS) {
        error = errno;
        ::close(fd);
        return -1;
    }
    // Becoming writable means only that the attempt has ended; SO_ERROR below tells whether it
    // succeeded.
    const WaitResult waited = WaitUnlessStopped(fd, POLLOUT, deadline);
    const bool ready = waited == WaitResult::Ready;
    socklen_t size = sizeof error;
    if (!ready) {
        // A stop is given as EINTR, for which TimedOut is false, so the caller can tell it from a
        // passed deadline.
        error = waited == WaitResult::Stopped ? EINTR : ETIMEDOUT;
    } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    // error now holds what SO_ERROR wrote: 0 for a connection, ECONNREFUSED for a refused one.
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

void ShutDown(intptr_t socket) { (void)::shutdown(static_cast<int>(socket), SHUT_RDWR); }

long Send(intptr_t socket, const uint8_t* bytes, int length, int& error)
{
    // A server gone is a result here, never a SIGPIPE.
    const ssize_t n = ::send(static_cast<int>(socket), bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    error = n < 0 ? errno : 0;
    return n;
}

long Receive(intptr_t socket, uint8_t* bytes, int length, int& error)
{
    const ssize_t n = ::recv(static_cast<int>(socket), bytes, static_cast<std::size_t>(length), MSG_DONTWAIT);
    // A result of 0, the peer's orderly close, leaves error at 0 too, so only the result shows it.
    error = n < 0 ? errno : 0;
    return n;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

bool WaitReady(intptr_t socket, bool forWriting, Clock::time_point deadline)
{
    return WaitUnlessStopped(static_cast<int>(socket), forWriting ? POLLOUT : POLLIN, deadline) == WaitResult::Ready;
}

}  // namespace mbrtu::host::tcp
