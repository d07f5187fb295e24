// The embedded simulator's start: a program that names no port is a fault of
// the set-up, unless a stop was asked for before or meanwhile (a Ctrl-C
// reaches the simulator too), which ends the command as stopped.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "host/base/errors.h"
#include "host/line/simulator.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

TEST(SimulatorStart, NoPortNamedIsASetUpFaultOrAStop)
{
    enum class Stop { None, Before, WhileWaiting };
    struct Case {
        const char* name;
        const char* program;  // neither prints a port
        Stop stop;
        ExitStatus status;
    };
    const Case cases[] = {
        {"the program ends saying nothing", "/bin/true", Stop::None, ExitStatus::Setup},
        {"a stop before it starts", "/bin/sleep", Stop::Before, ExitStatus::Stopped},
        {"a stop while its port is awaited", "/bin/sleep", Stop::WhileWaiting, ExitStatus::Stopped},
    };
    for (const Case& c : cases) {
        StopSignalScope stopSignals;
        if (c.stop == Stop::Before) std::raise(SIGTERM);
        // To this thread, so that the wait for the port sees the signal itself.
        const pthread_t waiting = pthread_self();
        std::thread stopper([&] {
            if (c.stop != Stop::WhileWaiting) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pthread_kill(waiting, SIGTERM);
        });
        try {
            Simulator sim(c.program, {"30"});
            ADD_FAILURE() << c.name << ": started";
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), c.status) << c.name << ": " << e.what();
        }
        stopper.join();
    }
    StopSignalScope{};  // the stop forgotten again, for the tests after this one
}

}  // namespace
}  // namespace mbrtu::host
