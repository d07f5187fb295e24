#include "host/report/report_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/base/errors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mbrtu::host {
namespace {

// How far into a file the mark is looked for: it sits in the page's head.
constexpr std::size_t MarkWithin = 1024;

[[noreturn]] void FailWrite(const std::string& path, const std::string& reason)
{
    FailSetup("--report " + path + ": cannot be written: " + reason);
}

// A page there already is replaced only when the host wrote it; an empty
// file holds nothing to lose.
void CheckOwnPage(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return;
    if (!std::filesystem::is_regular_file(status)) {
        FailBadInput("--report " + path + ": cannot be written: a folder or a device is there: give another file");
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) FailWrite(path, std::strerror(errno));
    std::string head(MarkWithin, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    if (!head.empty() && head.find(ReportPageMark) == std::string::npos) {
        FailBadInput("--report " + path +
                     ": cannot be written: the file there is not a report page this host wrote, and is left as it is: "
                     "give another file");
    }
}

[[noreturn]] void FailStaleSide(const std::string& path, const std::string& side)
{
    FailBadInput("--report " + path + ": cannot be written: " + side +
                 " is there and is not a regular file (a link, a folder): it is left alone; remove it or give another "
                 "file");
}

#ifdef _WIN32
std::string SystemReason(DWORD code)
{
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}

// CREATE_NEW neither opens a file that is there nor follows a link planted
// in its place.
HANDLE CreateSide(const std::string& path, const std::string& side)
{
    const auto create = [&] {
        return CreateFileA(side.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = create();
    if (file == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
        // A side file a stopped run left behind; GetFileAttributes looks at a link itself, not its target.
        const DWORD attributes = GetFileAttributesA(side.c_str());
        constexpr DWORD NotAFile = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & NotAFile) != 0) FailStaleSide(path, side);
        if (DeleteFileA(side.c_str())) file = create();
    }
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) FailStaleSide(path, side);
        FailWrite(path, SystemReason(code));
    }
    return file;
}

void WriteSide(const std::string& path, const std::string& side, const std::string& html)
{
    HANDLE file = CreateSide(path, side);
    std::size_t done = 0;
    DWORD code = 0;
    while (done < html.size()) {
        DWORD wrote = 0;
        if (!WriteFile(file, html.data() + done, static_cast<DWORD>(html.size() - done), &wrote, nullptr) || wrote == 0) {
            code = GetLastError();
            break;
        }
        done += wrote;
    }
    const bool closed = CloseHandle(file) != 0;
    if (done < html.size() || !closed) {
        DeleteFileA(side.c_str());
        FailWrite(path, code != 0 ? SystemReason(code) : "the write did not complete");
    }
}

void Replace(const std::string& path, const std::string& side)
{
    // Windows renames over an existing file only when asked to.
    if (!MoveFileExA(side.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD code = GetLastError();
        DeleteFileA(side.c_str());
        FailWrite(path, "the finished page could not replace the old one: " + SystemReason(code));
    }
}
#else
// Created new and only by this run: O_EXCL takes no file that is there,
// O_NOFOLLOW no link planted in its place.
int CreateSide(const std::string& path, const std::string& side)
{
    constexpr int Flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    constexpr mode_t Mode = 0666;  // less the umask, as any file the host writes
    int fd = ::open(side.c_str(), Flags, Mode);
    if (fd < 0 && errno == EEXIST) {
        // A side file a stopped run left behind is removed only when it is a
        // file itself: lstat looks at a link, not at what it points to.
        struct stat held {};
        if (::lstat(side.c_str(), &held) != 0 || !S_ISREG(held.st_mode)) FailStaleSide(path, side);
        if (::unlink(side.c_str()) == 0) fd = ::open(side.c_str(), Flags, Mode);
    }
    if (fd < 0) {
        if (errno == EEXIST || errno == ELOOP) FailStaleSide(path, side);
        FailWrite(path, std::strerror(errno));
    }
    return fd;
}

void WriteSide(const std::string& path, const std::string& side, const std::string& html)
{
    const int fd = CreateSide(path, side);
    std::size_t done = 0;
    int error = 0;
    while (done < html.size()) {
        const ssize_t wrote = ::write(fd, html.data() + done, html.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = wrote < 0 ? errno : 0;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    const bool closed = ::close(fd) == 0;
    if (error == 0 && !closed) error = errno;
    if (done < html.size() || !closed) {
        ::unlink(side.c_str());
        FailWrite(path, error != 0 ? std::strerror(error) : "the write did not complete");
    }
}

void Replace(const std::string& path, const std::string& side)
{
    if (std::rename(side.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(side.c_str());
        FailWrite(path, std::strerror(error));
    }
}
#endif

}  // namespace

void WritePageFile(const std::string& path, const std::string& html)
{
    CheckOwnPage(path);
    const std::string side = path + ".part";
    WriteSide(path, side, html);
    Replace(path, side);
}

}  // namespace mbrtu::host
