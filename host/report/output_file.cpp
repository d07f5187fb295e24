#include "host/report/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/base/errors.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t MaxHeaderBytes = 65536;

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "the write did not complete"; }

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path))
{
    // Read the first line of a file already there, then append behind it. A
    // device or a pipe has no header to look at.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path_, error)) {
        fresh_ = !std::filesystem::exists(path_, error);
    } else if (std::FILE* existing = std::fopen(path_.c_str(), "rb")) {
        int c = 0;
        while ((c = std::fgetc(existing)) != EOF && c != '\n' && firstLine_.size() < MaxHeaderBytes) {
            firstLine_ += static_cast<char>(c);
        }
        if (!firstLine_.empty() && firstLine_.back() == '\r') firstLine_.pop_back();
        fresh_ = firstLine_.empty() && c == EOF;
        std::fclose(existing);
    }
    errno = 0;
    file_ = std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr) FailSetup("--output " + path_ + ": cannot be opened for appending: " + Reason(errno));
}

OutputFile::~OutputFile()
{
    if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::Flush()
{
    // A row's write may have failed before this flush: its errno says why.
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
        const int error = errno;
        std::clearerr(file_);
        throw HostError(ExitStatus::OutputFailed, "--output " + path_ + ": rows could not be written: " + Reason(error));
    }
}

}  // namespace mbrtu::host
