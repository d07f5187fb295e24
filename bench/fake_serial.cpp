/*
 * Plays the far end of a serial line for one descriptor. A write is taken as a request and
 * prepares the reply at once, from the model slave or the replay script; select then says whether
 * bytes are left, and read hands them out. All of it works on the single global fake, without
 * locking, so one line is served at a time. FakeSerialAnswer or FakeSerialReplay must come first,
 * and each starts from a clean state.
 */
#include "bench/fake_serial.h"

#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <span>

namespace mbrtu::bench {
namespace {

struct FakeSerial {
    int fd = -1;
    ModelSlave* slave = nullptr;
    ReplayScript* record = nullptr;
    const ReplayScript* replay = nullptr;
    std::size_t next = 0;
    Frame reply{};
    std::size_t length = 0;
    std::size_t position = 0;
    long requests = 0;

    // A stopped line has fd -1, so without the first test a call on descriptor -1 would be served.
    bool Serves(int d) const { return d >= 0 && d == fd; }

    // Each write must carry one whole frame. Whatever was left of the previous reply is dropped.
    void Request(const uint8_t* frame, std::size_t n)
    {
        ++requests;
        position = 0;
        if (slave != nullptr) {
            length = slave->Answer(std::span<const uint8_t>(frame, n), reply);
            if (record != nullptr && record->count < ReplayScript::MaxReplies) {
                record->replies[record->count] = reply;
                record->lengths[record->count++] = length;
            } else if (record != nullptr) {
                // A full script keeps what it has and is marked; the slave's replies are still
                // served.
                record->overflowed = true;
            }
        } else if (replay != nullptr && replay->count > 0) {
            // The replayed reply is read in place: no copy on the way in.
            length = replay->lengths[next];
            current = replay->replies[next].data();
            // Goes round the script: with two replies, next runs 0, 1, 0.
            next = next + 1 == replay->count ? 0 : next + 1;
            return;
        } else {
            length = 0;
        }
        current = reply.data();
    }

    std::size_t Pending() const { return length - position; }
    const uint8_t* current = nullptr;
};

FakeSerial fake;

}  // namespace

// The slave and the record are borrowed and must outlive the serving.
void FakeSerialAnswer(int fd, ModelSlave* slave, ReplayScript* record)
{
    fake = FakeSerial{};
    fake.fd = fd;
    fake.slave = slave;
    fake.record = record;
}

void FakeSerialReplay(int fd, const ReplayScript* replay)
{
    fake = FakeSerial{};
    fake.fd = fd;
    fake.replay = replay;
}

// Only the descriptor is cleared, so the request count can still be read afterwards.
void FakeSerialStop() { fake.fd = -1; }

long FakeSerialRequests() { return fake.requests; }

}  // namespace mbrtu::bench

using mbrtu::bench::fake;

extern "C" ssize_t write(int fd, const void* buffer, size_t n)
{
    if (fake.Serves(fd)) {
        fake.Request(static_cast<const uint8_t*>(buffer), n);
        return static_cast<ssize_t>(n);
    }
    // A direct system call, because calling write here would enter this same function again.
    return syscall(SYS_write, fd, buffer, n);
}

extern "C" ssize_t read(int fd, void* buffer, size_t n)
{
    if (fake.Serves(fd)) {
        const std::size_t k = std::min(n, fake.Pending());
        std::memcpy(buffer, fake.current + fake.position, k);
        fake.position += k;
        return static_cast<ssize_t>(k);
    }
    return syscall(SYS_read, fd, buffer, n);
}

extern "C" int select(int nfds, fd_set* readable, fd_set* writable, fd_set* failed, struct timeval* timeout)
{
    if (fake.fd >= 0 && nfds == fake.fd + 1 && readable != nullptr && writable == nullptr && failed == nullptr &&
        FD_ISSET(fake.fd, readable)) {
        // The reply is all there at once, or nothing more will come.
        if (fake.Pending() > 0) return 1;
        // An empty set and 0 mean a time-out, reported at once instead of after the wait.
        FD_ZERO(readable);
        return 0;
    }
    return static_cast<int>(syscall(SYS_select, nfds, readable, writable, failed, timeout));
}

extern "C" int tcflush(int fd, int queue) noexcept
{
    if (fake.Serves(fd)) {
        fake.length = fake.position = 0;
        return 0;
    }
    return ioctl(fd, TCFLSH, queue);
}
