// A stop asked for from outside (SIGINT, SIGTERM): every wait on the line
// ends at once, the access in progress fails short, and the command prints
// what it has and exits. A second SIGINT ends the program outright.
#pragma once

#include <chrono>

#include "host/base/errors.h"

namespace mbrtu::host {

// The exit status of a command that was stopped.
inline constexpr int StoppedExitStatus = static_cast<int>(ExitStatus::Stopped);

// Installs the handlers; until then signals keep their default action.
void CatchStopSignals();
// Restores the default action (a stop already asked for stays asked for).
void ReleaseStopSignals();

bool StopRequested();

// Sleeps until due, or less when a stop is asked for first; false when stopped.
// Every pause on a line goes through here, so a stop ends it at once.
bool SleepUnlessStopped(std::chrono::steady_clock::time_point due);

#if !defined(_WIN32)
enum class WaitResult { Ready, TimedOut, Stopped };
// Waits in one poll() until fd has one of events, the deadline passes or a
// stop is asked for: never in a loop of short waits. A deadline already past
// looks once without waiting.
WaitResult WaitUnlessStopped(int fd, short events, std::chrono::steady_clock::time_point deadline);
#endif

#if !defined(_WIN32)
// Readable once a stop was asked for (a pipe the handler writes to), so a
// wait in poll() ends with it; -1 while no handler is installed.
int StopDescriptor();
#endif

}  // namespace mbrtu::host
