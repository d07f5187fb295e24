// Starts mbrtu-sim as a child process for a test and stops it again: the
// child is this test's own (stopped by its process id, never by name), and
// it dies with the test if the test dies first.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mbrtu::testing {

// The simulator program built beside the tests.
const char* SimProgram();

class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess();

    // Starts the simulator with `args` and reads the terminal's path from its
    // first line. The simulator's standard error is kept for Errors() when
    // `keepErrors` is set, else it goes to the test's own.
    bool Start(const std::vector<std::string>& args, bool keepErrors = false);

    const std::string& Path() const { return path_; }
    pid_t Pid() const { return pid_; }

    // Sends `signal` and waits up to `waitMs` for the exit; returns the
    // wait status, or -1 when the process had to be killed.
    int Stop(int signal = 15, int waitMs = 5000);

    // Waits up to `waitMs` for the process to end by itself; returns the wait
    // status, or -1 if it is still running.
    int WaitForExit(int waitMs);

    // What the simulator wrote to standard error (with keepErrors), once it has ended.
    const std::string& Errors() const { return errors_; }

private:
    void CollectErrors();

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string path_, errors_;
};

// Runs the simulator to its end with `args`; the exit status (or -1) and its
// standard error. For command lines that must be refused.
struct SimRun {
    int exitStatus = -1;
    std::string errors, output;
};
SimRun RunSim(const std::vector<std::string>& args, int waitMs = 5000);

}  // namespace mbrtu::testing
