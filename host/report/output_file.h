// --output FILE: rows appended to a file that survives the run. The header
// goes in only when the file is new; every round is flushed, so a stop, a
// crash or a pulled cable leaves every finished round in the file.
#pragma once

#include <cstdio>
#include <string>

namespace mbrtu::host {

class OutputFile {
public:
    // Throws HostError (Setup) when the file cannot be opened for appending.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Empty when opened: the header goes first.
    bool Fresh() const { return fresh_; }
    // The file's first line when it was not new, to check the columns match.
    const std::string& FirstLine() const { return firstLine_; }

    std::FILE* stream() { return file_; }
    const std::string& path() const { return path_; }

    // Flushes what was written; throws HostError (Setup) naming the file
    // and the system's reason when a write did not reach it.
    void Flush();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool fresh_ = true;
    std::string firstLine_;
};

}  // namespace mbrtu::host
