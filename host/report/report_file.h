// The report page's file: written whole beside its place and renamed over
// it, so a reader never sees half a page, and only ever over a page the host
// wrote itself, so a mistyped --report cannot replace a day's log.
#pragma once

#include <string>

namespace mbrtu::host {

// Every page the host writes carries this in its head, within the first
// bytes: a file there without it is not replaced.
inline constexpr const char* ReportPageMark = "<meta name=\"generator\" content=\"mbrtu-host report\">";

// Writes HTML to PATH through the side file PATH.part. Throws HostError
// (BadInput) when PATH is there and is not a page of the host's, or when
// PATH.part is there and is not a regular file (a link, a folder): neither
// is touched. Throws HostError (Setup) naming the file and the system's
// reason when the page cannot be written.
void WritePageFile(const std::string& path, const std::string& html);

}  // namespace mbrtu::host
