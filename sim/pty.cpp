/*
 * Creates a pseudo-terminal that passes bytes through unchanged, and manages a symlink to it.
 * Opening stops at the first failure and leaves the descriptors it already has to the destructor.
 * The link functions keep no state: removal recognises the link by the target it is given.
 */
#include "sim/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace mbrtu::sim {
namespace {

// Reads errno, so call it before anything else can change that.
std::string Failure(const char* what) { return std::string(what) + ": " + strerror(errno); }

// A terminal in its default mode takes 0x03 as an interrupt, turns 0x0D into
// 0x0A and stops on 0x13: frames must never meet it.
bool MakeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

PtyPair::~PtyPair()
{
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

bool PtyPair::Open(std::string& error)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error = Failure("posix_openpt");
        return false;
    }
    // The slave end cannot be opened until it is unlocked.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = Failure("grantpt/unlockpt");
        return false;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error = Failure("ptsname_r");
        return false;
    }
    path_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = Failure(("open " + path_).c_str());
        return false;
    }
    if (!MakeRaw(slave_) || !MakeRaw(master_)) {
        error = Failure("putting the terminal in raw mode");
        return false;
    }
    // Nothing written before this point belongs to any exchange.
    (void)tcflush(slave_, TCIOFLUSH);
    (void)tcflush(master_, TCIOFLUSH);
    // With a full buffer a write now fails with EAGAIN, which lets Server::Send poll and give up
    // after a second instead of blocking.
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Failure("fcntl O_NONBLOCK");
        return false;
    }
    return true;
}

int PtyPair::PendingForReader() const
{
    int n = 0;
    if (slave_ < 0 || ioctl(slave_, FIONREAD, &n) != 0) return 0;
    return n;
}

bool MakeLink(const std::string& link, const std::string& target, std::string& error)
{
    struct stat st {};
    // lstat looks at the link itself, so a dangling one is found and replaced too; stat would miss
    // it and symlink would fail.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = "--link: " + link + " exists and is not a symlink; not replacing it";
            return false;
        }
        if (unlink(link.c_str()) != 0) {
            error = Failure(("--link: removing the old " + link).c_str());
            return false;
        }
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        error = Failure(("--link: symlink " + link).c_str());
        return false;
    }
    return true;
}

void RemoveLink(const std::string& link, const std::string& target)
{
    // readlink cuts a long target silently, so the buffer has room to spare: for "/dev/pts/3" (10
    // bytes) a link to "/dev/pts/31" returns 11 and does not match. A failure returns -1, which
    // matches no size.
    std::vector<char> buf(target.size() + 2);
    const ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
    if (n == static_cast<ssize_t>(target.size()) && std::string(buf.data(), static_cast<std::size_t>(n)) == target)
        (void)unlink(link.c_str());
}

}  // namespace mbrtu::sim
