// A stop asked for from outside (SIGINT, SIGTERM): every wait on the line
// ends at once, the access in progress fails short, and the command prints
// what it has and exits. A second SIGINT ends the program outright.
#pragma once

#include <chrono>

#include "host/base/errors.h"

namespace mbrtu::host {

// The exit status of a command that was stopped.
inline constexpr int StoppedExitStatus = static_cast<int>(ExitStatus::Stopped);

// The stop handlers, held for as long as it lives: installed as it is made
// (a stop asked for before is forgotten), the default action back as it goes,
// a throw included. Outside one, SIGINT and SIGTERM keep their default action.
class StopSignalScope {
public:
    StopSignalScope();
    ~StopSignalScope() { Release(); }
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;

    // The default action back before the scope ends (a stop already asked
    // for stays asked for); once is enough, the end then does nothing.
    void Release();

private:
    bool held_ = true;
};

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
