// The stop request: a flag, and on POSIX a pipe that wakes every poll() on the line.
#include "host/line/stop_request.h"

#include <atomic>
#include <csignal>

#if defined(_WIN32)
#include <cstdlib>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

StopSignalScope::StopSignalScope()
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

void StopSignalScope::Release()
{
    if (!held_) return;
    held_ = false;
    Handle(SIGINT, SIG_DFL);
    Handle(SIGTERM, SIG_DFL);
}

bool StopRequested() { return stopRequested.load(); }

#if !defined(_WIN32)
int StopDescriptor() { return wakeRead; }

namespace {

timespec TimeLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    const long long ns = left.count() > 0 ? left.count() : 0;
    constexpr long long PerSecond = 1000000000;
    return timespec{static_cast<time_t>(ns / PerSecond), static_cast<long>(ns % PerSecond)};
}

}  // namespace

WaitResult WaitUnlessStopped(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (StopRequested()) return WaitResult::Stopped;
        // poll() passes over an entry whose descriptor is negative.
        pollfd p[2]{{fd, events, 0}, {wakeRead, POLLIN, 0}};
        // ppoll takes the time to the nanosecond: no rounding to a millisecond
        // that would end the wait early and have it looked at again.
        const timespec left = TimeLeft(deadline);
        const int ready = ::ppoll(p, 2, &left, nullptr);
        if (ready < 0 && errno == EINTR) continue;  // the handler sets the flag first
        if (ready < 0) return WaitResult::TimedOut;
        if (StopRequested() || p[1].revents != 0) return WaitResult::Stopped;
        if (p[0].revents != 0) return WaitResult::Ready;
        if (std::chrono::steady_clock::now() >= deadline) return WaitResult::TimedOut;
    }
}

bool SleepUnlessStopped(std::chrono::steady_clock::time_point due)
{
    return WaitUnlessStopped(-1, 0, due) != WaitResult::Stopped;
}
#else
bool SleepUnlessStopped(std::chrono::steady_clock::time_point due)
{
    // The flag is looked at between slices: a stop ends the pause within one.
    constexpr auto Slice = std::chrono::milliseconds(50);
    while (!StopRequested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= due) return true;
        std::this_thread::sleep_until(due - now > Slice ? now + Slice : due);
    }
    return false;
}
#endif

}  // namespace mbrtu::host
