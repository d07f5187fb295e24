// Reading a regular file of bounded size. The kind is judged on the opened
// descriptor, so the file cannot be swapped for another between the look and
// the read; the path is looked at first only so that a device is not opened.
#include "host/tags/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/base/errors.h"
#include "host/line/stop_request.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mbrtu::host {
namespace {

constexpr std::size_t ChunkBytes = 64 * 1024;

#if defined(_WIN32)
using FileStatus = struct _stat64;
constexpr unsigned short RegularMode = _S_IFREG;
int StatPath(const std::string& path, FileStatus& status) { return _stat64(path.c_str(), &status); }
int StatOpened(int fd, FileStatus& status) { return _fstat64(fd, &status); }
int OpenForReading(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int ReadSome(int fd, char* buffer, std::size_t size) { return _read(fd, buffer, static_cast<unsigned>(size)); }
void Close(int fd) { (void)_close(fd); }
bool Regular(const FileStatus& s) { return (s.st_mode & _S_IFMT) == RegularMode; }
const char* KindOf(const FileStatus& s)
{
    switch (s.st_mode & _S_IFMT) {
    case _S_IFDIR: return "a folder";
    case _S_IFCHR: return "a device";
    case _S_IFIFO: return "a pipe";
    default: return "not a file of data";
    }
}
#else
using FileStatus = struct stat;
int StatPath(const std::string& path, FileStatus& status) { return ::stat(path.c_str(), &status); }
int StatOpened(int fd, FileStatus& status) { return ::fstat(fd, &status); }
// Without O_NONBLOCK the open of a FIFO waits for a writer; O_NOCTTY keeps a
// terminal named by mistake from becoming the host's own.
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }
int ReadSome(int fd, char* buffer, std::size_t size) { return static_cast<int>(::read(fd, buffer, size)); }
void Close(int fd) { (void)::close(fd); }
bool Regular(const FileStatus& s) { return S_ISREG(s.st_mode); }
const char* KindOf(const FileStatus& s)
{
    if (S_ISDIR(s.st_mode)) return "a folder";
    if (S_ISCHR(s.st_mode)) return "a character device";
    if (S_ISBLK(s.st_mode)) return "a block device";
    if (S_ISFIFO(s.st_mode)) return "a FIFO";
    if (S_ISSOCK(s.st_mode)) return "a socket";
    return "not a file of data";
}
#endif

std::string SizeText(std::size_t bytes)
{
    constexpr std::size_t KiB = 1024;
    if (bytes >= KiB * KiB && bytes % (KiB * KiB) == 0) return std::to_string(bytes / (KiB * KiB)) + " MiB";
    if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string ReadRegularFile(const std::string& path, std::size_t limit, const std::string& what)
{
    const auto refuse = [&](const std::string& why) { FailBadInput(what + ": " + why); };
    const auto notRegular = [&](const FileStatus& s) { refuse(std::string("is not a regular file (") + KindOf(s) + ")"); };
    const auto tooLarge = [&] { refuse("holds more than " + SizeText(limit) + ", the most that is read"); };

    FileStatus status{};
    if (StatPath(path, status) == 0 && !Regular(status)) notRegular(status);
    const int fd = OpenForReading(path);
    if (fd < 0) refuse(std::string("cannot be read: ") + std::strerror(errno));
    const Descriptor file(fd);
    if (StatOpened(fd, status) != 0) refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (!Regular(status)) notRegular(status);
#if !defined(_WIN32)
    // A regular file reads the same either way; blocking reads end with EINTR on a stop.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#endif

    // At most one byte past the limit, whatever size the file claims.
    std::string text;
    std::vector<char> chunk(ChunkBytes);
    while (text.size() <= limit) {
        if (StopRequested()) throw HostError(ExitStatus::Stopped, what + ": stopped while it was read");
        const std::size_t want = std::min(chunk.size(), limit + 1 - text.size());
        const int got = ReadSome(fd, chunk.data(), want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) refuse(std::string("cannot be read: ") + std::strerror(errno));
        if (got == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    if (text.size() > limit) tooLarge();
    return text;
}

}  // namespace mbrtu::host
