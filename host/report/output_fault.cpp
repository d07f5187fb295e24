#include "host/report/output_fault.h"

#include <cerrno>
#include <cstring>

namespace mbrtu::host {
namespace {

std::optional<std::string>& Noted()
{
    static std::optional<std::string> fault;
    return fault;
}

}  // namespace

void NoteOutputFault(const std::string& what)
{
    if (!Noted()) Noted() = what;
}

void FlushResults(std::FILE* out)
{
    errno = 0;
    const bool flushFailed = std::fflush(out) != 0;
    const int error = errno;
    // A file's own owner reports its faults (the --output file, the trace file).
    if (out != stdout || !(flushFailed || std::ferror(out))) return;
    NoteOutputFault(std::string("standard output could not be written") +
                    (flushFailed && error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

std::optional<std::string> OutputFault()
{
    FlushResults(stdout);
    return Noted();
}

}  // namespace mbrtu::host
