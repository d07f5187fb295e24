// The stop signals in a child process of their own: the first SIGINT asks
// for a stop and the program goes on to end in its own time; a second one
// ends it at once with the stopped status, whatever it is doing.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

using Clock = std::chrono::steady_clock;

// Far beyond what a signal takes to arrive, on any loaded machine.
constexpr auto Generous = std::chrono::seconds(10);

// The child's status, or -1 when it did not end in time (it is then killed).
int WaitForExit(pid_t child)
{
    const auto giveUp = Clock::now() + Generous;
    int status = 0;
    while (Clock::now() < giveUp) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Reads one byte from the child within the generous limit.
bool ChildSaid(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, static_cast<int>(std::chrono::milliseconds(Generous).count())) == 1 && read(fd, &byte, 1) == 1;
}

// The child installs the handlers and then keeps working as a command
// whose wait does not look at the flag would: it says when it is ready and
// when it has seen the first stop, and never ends on its own.
[[noreturn]] void RunChild(int toParent)
{
    CatchStopSignals();
    char byte = 1;
    (void)!write(toParent, &byte, 1);
    bool told = false;
    for (;;) {
        if (StopRequested() && !told) {
            (void)!write(toParent, &byte, 1);
            told = true;
        }
        usleep(1000);
    }
}

TEST(StopSignals, ASecondInterruptEndsTheProgramAtOnce)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        RunChild(fds[1]);
    }
    close(fds[1]);
    ASSERT_TRUE(ChildSaid(fds[0])) << "the child did not start";

    ASSERT_EQ(kill(child, SIGINT), 0);
    ASSERT_TRUE(ChildSaid(fds[0])) << "the first SIGINT was not taken as a stop";
    // The first one only asked: the child is still running.
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);

    ASSERT_EQ(kill(child, SIGINT), 0);
    status = WaitForExit(child);
    close(fds[0]);
    ASSERT_NE(status, -1) << "the second SIGINT did not end the program";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), StoppedExitStatus);
    EXPECT_EQ(StoppedExitStatus, 130);
}

}  // namespace
}  // namespace mbrtu::host
