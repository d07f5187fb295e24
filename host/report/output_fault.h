// Output that could not be written: the results on standard output, or the
// trace file. A lost row is a failure of the run, never a silent success.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace mbrtu::host {

// Keeps what could not be written, the first fault only. The trace writes
// from inside the driver's calls, where nothing may be thrown, and closes
// its file as the session ends, after the command has chosen its status:
// so the fault is kept here and read when the command ends.
void NoteOutputFault(const std::string& what);

// Flushes results written to out; when out is standard output, a flush
// that fails is noted with its reason (a file's owner reports its own).
void FlushResults(std::FILE* out);

// The first fault: standard output (flushed now) that failed a write, or a
// fault noted before; nothing while all output went where it should.
std::optional<std::string> OutputFault();

}  // namespace mbrtu::host
