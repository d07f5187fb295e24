// A stop asked for from outside (SIGINT, SIGTERM): every wait on the line
// ends at once, the access in progress fails short, and the command prints
// what it has and exits. A second SIGINT ends the program outright.
#pragma once

#include "host/base/errors.h"

namespace mbrtu::host {

// The exit status of a command that was stopped.
inline constexpr int StoppedExitStatus = static_cast<int>(ExitStatus::Stopped);

// Installs the handlers; until then signals keep their default action.
void CatchStopSignals();
// Restores the default action (a stop already asked for stays asked for).
void ReleaseStopSignals();

bool StopRequested();

#if !defined(_WIN32)
// Readable once a stop was asked for (a pipe the handler writes to), so a
// wait in poll() ends with it; -1 while no handler is installed.
int StopDescriptor();
#endif

}  // namespace mbrtu::host
