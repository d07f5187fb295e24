/*
 * Opens a listening TCP socket and keeps at most one accepted connection, whose descriptor stands
 * for the line. Listen has to succeed before TakeNewPeer can accept a connection, and a newly
 * accepted one takes the place of the last. Both descriptors belong to this object, with -1 for
 * none, and the destructor closes those still open.
 */
#include "sim/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace mbrtu::sim {
namespace {

// HOST:PORT of a socket address, the IPv6 address in brackets.
std::string AddressText(const sockaddr_storage& a)
{
    char host[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
    if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
        port = ntohs(v6.sin6_port);
        return "[" + std::string(host) + "]:" + std::to_string(port);
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    port = ntohs(v4.sin_port);
    return std::string(host) + ":" + std::to_string(port);
}

bool NonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

TcpLine::~TcpLine()
{
    if (client_ >= 0) close(client_);
    if (listener_ >= 0) close(listener_);
}

bool TcpLine::Listen(const std::string& host, unsigned port, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "--tcp: cannot resolve '" + host + "': " + gai_strerror(rc);
        return false;
    }
    std::string lastError = "no address";
    // Tries the resolved addresses in order and stops at the first that binds and listens, so a
    // host name with several addresses is served on one of them. lastError keeps the latest
    // failure and is reported only if none succeeds.
    for (addrinfo* a = found; a != nullptr && listener_ < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            lastError = strerror(errno);
            continue;
        }
        const int on = 1;
        (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 4) != 0) {
            // errno is read before close, which may overwrite it.
            lastError = strerror(errno);
            close(fd);
            continue;
        }
        listener_ = fd;
    }
    freeaddrinfo(found);
    if (listener_ < 0) {
        error = "--tcp: cannot listen on " + host + ":" + service + ": " + lastError;
        return false;
    }
    // The bound address is read back because port 0 lets the kernel choose: the name then shows
    // the real port instead of 0.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        error = std::string("--tcp: getsockname: ") + strerror(errno);
        return false;
    }
    name_ = "tcp:" + AddressText(bound);
    return true;
}

// Accepts one waiting connection. The listener is non-blocking, so with none waiting this returns
// false at once and the current client stays.
bool TcpLine::TakeNewPeer(std::string& note)
{
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return false;
    // An answer is a few bytes that must leave at once, not wait for more.
    const int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    (void)NonBlocking(fd);
    note = "connected from " + AddressText(from);
    // The note needs the old client's name, so it is completed before clientName_ is overwritten.
    if (client_ >= 0) {
        note += ", replacing " + clientName_;
        close(client_);
    }
    client_ = fd;
    clientName_ = AddressText(from);
    return true;
}

bool TcpLine::DropPeer()
{
    if (client_ >= 0) close(client_);
    client_ = -1;
    clientName_.clear();
    return true;
}

// Counts the bytes written to the socket that the peer's TCP has not yet acknowledged. Zero does
// not prove that the master has read them; it is also the answer without a client or when the
// ioctl fails.
int TcpLine::PendingForReader() const
{
    int n = 0;
    if (client_ < 0 || ioctl(client_, SIOCOUTQ, &n) != 0) return 0;
    return n;
}

}  // namespace mbrtu::sim
