// A file the host reads whole, such as a tag list: only a regular file (after
// following links) of at most a stated size, so a device, a FIFO or a folder
// named by mistake is refused at once instead of read without end or waited on.
#pragma once

#include <cstddef>
#include <string>

namespace mbrtu::host {

// The file's bytes. Throws HostError: BadInput, "WHAT: is not a regular file
// (a folder)", "... holds more than 4 MiB, the most that is read" or "... cannot be read: WHY";
// Stopped when a stop is asked for while it is read.
std::string ReadRegularFile(const std::string& path, std::size_t limit, const std::string& what);

}  // namespace mbrtu::host
