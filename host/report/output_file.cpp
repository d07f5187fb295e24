#include "host/report/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/base/errors.h"
#include "host/base/outside_text.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t MaxHeaderBytes = 65536;
// The mark a spreadsheet may put before a UTF-8 file's first line.
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "the write did not complete"; }

// What a file already there holds at its two ends.
struct Held {
    bool empty = true;
    std::string firstLine;  // without its line end or a leading UTF-8 mark
    bool lastLineEnded = true;
};

// Reads the first line and the last byte, and leaves the stream at the end.
Held LookAt(std::FILE* file)
{
    Held held;
    std::rewind(file);
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n' && held.firstLine.size() < MaxHeaderBytes) {
        held.firstLine += static_cast<char>(c);
    }
    held.empty = held.firstLine.empty() && c == EOF;
    // A spreadsheet that saved the file again ends its lines in CRLF.
    if (!held.firstLine.empty() && held.firstLine.back() == '\r') held.firstLine.pop_back();
    if (held.firstLine.starts_with(Utf8Mark)) held.firstLine.erase(0, Utf8Mark.size());
    // A last row cut short (a full disk, a kill) or a file saved without a final newline.
    if (!held.empty && std::fseek(file, -1, SEEK_END) == 0) held.lastLineEnded = std::fgetc(file) == '\n';
    (void)std::fseek(file, 0, SEEK_END);
    return held;
}

// Rows of another kind, or under other columns, are refused rather than mixed in.
void CheckSameRows(const std::string& path, const Held& held, OutputFormat format, const std::string& header)
{
    if (held.empty) return;
    // A JSON line is an object; a CSV header of these rows never begins with a brace.
    const bool jsonLines = held.firstLine.starts_with('{');
    if (format == OutputFormat::Jsonl && !jsonLines) {
        FailBadInput("--output " + path + ": the file holds other rows than JSON lines (its first line is " +
                     ShownText(held.firstLine) + "): give another file");
    }
    if (format != OutputFormat::Jsonl && jsonLines) {
        FailBadInput("--output " + path + ": the file holds JSON lines, not CSV rows: give another file, or --format jsonl");
    }
    if (format != OutputFormat::Jsonl && held.firstLine != header) {
        FailBadInput("--output " + path + ": the file's header names other columns (" + ShownText(held.firstLine) +
                     "); these rows have " + header + ": give another file");
    }
}

}  // namespace

OutputFile::OutputFile(std::string path, OutputFormat format, const std::string& header) : path_(std::move(path))
{
    // A regular file is read through the stream that appends to it, so what
    // was looked at is what the rows go behind. A device or a pipe has no
    // header to look at.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path_, error);
    const bool there = regular || std::filesystem::exists(path_, error);
    errno = 0;
    file_ = std::fopen(path_.c_str(), regular || !there ? "a+b" : "ab");
    if (file_ == nullptr) FailSetup("--output " + path_ + ": cannot be opened for appending: " + Reason(errno));
    if (!regular) {
        fresh_ = !there;
        return;
    }
    const Held held = LookAt(file_);
    try {
        CheckSameRows(path_, held, format, header);
    } catch (...) {
        std::fclose(file_);
        file_ = nullptr;
        throw;
    }
    fresh_ = held.empty;
    // The next row starts a line of its own, not the end of the last one.
    if (!held.lastLineEnded) std::fputc('\n', file_);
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
