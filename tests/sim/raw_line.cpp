/*
 * Gives tests a byte-level client for a terminal or a TCP stream, and builds the checksummed
 * frames they send. Open picks the kind of line from the name and leaves one descriptor, on which
 * Write, Read and ClosedWithin work alike for both kinds. Close sets it back to -1, so closing
 * twice does no harm.
 */
#include "raw_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/reference_crc.h"

namespace mbrtu::testing {

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    const uint16_t crc = test::ReferenceCrc16(frame);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

unsigned TcpPort(const std::string& name)
{
    // The last colon is the one before the port, as an IPv6 host has colons of its own.
    const std::size_t colon = name.rfind(':');
    if (name.rfind("tcp:", 0) != 0 || colon == std::string::npos) return 0;
    return static_cast<unsigned>(std::stoul(name.substr(colon + 1)));
}

RawLine::~RawLine() { Close(); }

void RawLine::Close()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool RawLine::Open(const std::string& name)
{
    Close();
    if (name.rfind("tcp:", 0) == 0) {
        const std::size_t colon = name.rfind(':');
        std::string host = name.substr(4, colon - 4);
        // getaddrinfo wants an IPv6 address without brackets: tcp:[::1]:502 gives "[::1]" and then
        // "::1".
        if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), name.substr(colon + 1).c_str(), &hints, &found) != 0) return false;
        fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool ok = fd_ >= 0 && connect(fd_, found->ai_addr, found->ai_addrlen) == 0;
        // Freed only after connect, which reads the address out of this list.
        freeaddrinfo(found);
        if (!ok) {
            Close();
            return false;
        }
        // Sends small frames at once instead of letting TCP hold them back to join them.
        const int on = 1;
        (void)setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }
    fd_ = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    // Ignores the modem control lines and turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    (void)tcflush(fd_, TCIOFLUSH);
    return true;
}

bool RawLine::Write(const std::vector<uint8_t>& bytes)
{
    // A partial write counts as a failure; the rest is not sent.
    return fd_ >= 0 && write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> RawLine::Read(std::size_t count, int quietMs, std::vector<SteadyClock::time_point>* times)
{
    std::vector<uint8_t> got;
    uint8_t buf[512];
    while (got.size() < count) {
        pollfd p{fd_, POLLIN, 0};
        // The wait starts anew after each piece, so quietMs limits the silence and not the whole
        // read.
        if (poll(&p, 1, quietMs) <= 0) break;
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        const auto now = SteadyClock::now();
        // Everything read is kept, so the result can be longer than count.
        got.insert(got.end(), buf, buf + n);
        // Bytes from one read share one time.
        if (times != nullptr) times->insert(times->end(), static_cast<std::size_t>(n), now);
    }
    return got;
}

bool RawLine::ClosedWithin(int waitMs)
{
    const auto until = SteadyClock::now() + std::chrono::milliseconds(waitMs);
    uint8_t buf[512];
    while (SteadyClock::now() < until) {
        pollfd p{fd_, POLLIN, 0};
        // Short waits let the loop look at its deadline on a quiet line.
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return true;
    }
    return false;
}

}  // namespace mbrtu::testing
