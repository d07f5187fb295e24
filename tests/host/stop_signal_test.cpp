// The stop signals: held by a scope and handed back however it ends; and,
// in a child process of their own, the first SIGINT asks for a stop and the
// program goes on to end in its own time, a second one ends it at once with
// the stopped status, whatever it is doing.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

using Handler = void (*)(int);

// What the signal does now, left as it was.
Handler ActionOf(int signal)
{
    const Handler current = std::signal(signal, SIG_DFL);
    (void)std::signal(signal, current);
    return current;
}

bool Caught() { return ActionOf(SIGINT) != SIG_DFL && ActionOf(SIGTERM) != SIG_DFL; }
bool Default() { return ActionOf(SIGINT) == SIG_DFL && ActionOf(SIGTERM) == SIG_DFL; }

TEST(StopSignalScope, TheDefaultActionComesBackHoweverTheCommandEnds)
{
    struct Case {
        const char* name;
        void (*command)(StopSignalScope&);
    };
    const Case cases[] = {
        {"it returns", [](StopSignalScope&) {}},
        {"it hands them back before printing",
         [](StopSignalScope& scope) {
             scope.Release();
             EXPECT_TRUE(Default());
         }},
        {"it throws", [](StopSignalScope&) { throw std::runtime_error("the line went away"); }},
        {"it throws after handing them back",
         [](StopSignalScope& scope) {
             scope.Release();
             throw std::runtime_error("the output could not be written");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Default());
        try {
            StopSignalScope scope;
            EXPECT_TRUE(Caught());
            c.command(scope);
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(Default());
    }
}

TEST(StopSignalScope, AStopIsKeptUntilTheNextScope)
{
    {
        StopSignalScope scope;
        EXPECT_FALSE(StopRequested());
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(StopRequested());
        // A stop ends every pause at once.
        EXPECT_FALSE(SleepUnlessStopped(std::chrono::steady_clock::now() + std::chrono::hours(1)));
    }
    EXPECT_TRUE(StopRequested());
    const StopSignalScope next;
    EXPECT_FALSE(StopRequested());
}

#if !defined(_WIN32)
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
    const StopSignalScope stopSignals;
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

#endif

}  // namespace
}  // namespace mbrtu::host
