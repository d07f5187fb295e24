// --output FILE: rows appended to a file that survives the run. The header
// goes in only when the file is new; every round is flushed, so a stop, a
// crash or a pulled cable leaves every finished round in the file. What the
// file already held is never changed: only rows of the same kind go behind
// it, on a line of their own.
#pragma once

#include <cstdio>
#include <string>

#include "host/report/output_format.h"

namespace mbrtu::host {

class OutputFile {
public:
    // Opens PATH for appending rows of FORMAT (Csv or Jsonl) whose CSV
    // header is HEADER. Throws HostError (BadInput) when the file holds
    // rows of another format or under another header, and HostError (Setup)
    // when it cannot be opened; either way the file is left as it was.
    OutputFile(std::string path, OutputFormat format, const std::string& header);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Empty when opened: the header goes first.
    bool Fresh() const { return fresh_; }

    std::FILE* stream() { return file_; }
    const std::string& path() const { return path_; }

    // Flushes what was written; throws HostError (OutputFailed) naming the
    // file and the system's reason when a write did not reach it.
    void Flush();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool fresh_ = true;
};

}  // namespace mbrtu::host
