// The stop request: a flag, and on POSIX a pipe that wakes every poll() on the line.
#include "host/line/stop_request.h"

#include <atomic>
#include <csignal>

#if defined(_WIN32)
#include <cstdlib>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mbrtu::host {
namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

#if !defined(_WIN32)
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void OnStopSignal(int signal)
{
    // The second interrupt: whoever presses twice wants out now.
    if (signal == SIGINT && stopRequested.load()) _exit(StoppedExitStatus);
    stopRequested = true;
    const char byte = 1;
    if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
}

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR and looks again
    (void)sigaction(signal, &action, nullptr);
}
#else
extern "C" void OnStopSignal(int signal)
{
    if (signal == SIGINT && stopRequested.load()) std::_Exit(StoppedExitStatus);
    stopRequested = true;
    (void)std::signal(signal, OnStopSignal);  // the C runtime resets the action on delivery
}

void Handle(int signal, void (*handler)(int)) { (void)std::signal(signal, handler); }
#endif

}  // namespace

void CatchStopSignals()
{
    stopRequested = false;
#if !defined(_WIN32)
    if (wakeRead < 0) {
        int fds[2];
        if (pipe(fds) == 0) {
            for (int fd : fds) {
                (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    }
    char drain[16];
    while (wakeRead >= 0 && read(wakeRead, drain, sizeof drain) > 0) {
    }
#endif
    Handle(SIGINT, OnStopSignal);
    Handle(SIGTERM, OnStopSignal);
}

void ReleaseStopSignals()
{
    Handle(SIGINT, SIG_DFL);
    Handle(SIGTERM, SIG_DFL);
}

bool StopRequested() { return stopRequested.load(); }

#if !defined(_WIN32)
int StopDescriptor() { return wakeRead; }
#endif

}  // namespace mbrtu::host
