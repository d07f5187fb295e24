// The stop handlers: held by a scope, and handed back however it ends.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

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

// Not the opposite of Default(): with just one of the two signals handled, both functions return
// false.
bool Caught() { return ActionOf(SIGINT) != SIG_DFL && ActionOf(SIGTERM) != SIG_DFL; }
bool Default() { return ActionOf(SIGINT) == SIG_DFL && ActionOf(SIGTERM) == SIG_DFL; }

TEST(StopSignalScope, TheDefaultActionComesBackHoweverTheCommandEnds)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below must capture nothing.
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
        // A handler left over from the case before would make the checks after it meaningless.
        ASSERT_TRUE(Default());
        try {
            // Declared inside the try, so unwinding destroys it before the catch and the check
            // below sees what its destructor left, also after an early Release().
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
        // raise() returns only after the handler has run, so the flag can be checked at once,
        // without waiting.
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(StopRequested());
        // A stop ends every pause at once.
        EXPECT_FALSE(SleepUnlessStopped(std::chrono::steady_clock::now() + std::chrono::hours(1)));
    }
    // The request outlives the scope that caught it; constructing the next scope is what clears
    // it.
    EXPECT_TRUE(StopRequested());
    const StopSignalScope next;
    EXPECT_FALSE(StopRequested());
}

}  // namespace
}  // namespace mbrtu::host
