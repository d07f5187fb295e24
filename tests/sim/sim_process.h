// mbrtu-sim as a test's child process: the simulator program built beside
// the tests, started with the test's arguments; its first line of output is
// its terminal's path.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace mbrtu::testing {

// The simulator program built beside the tests.
const char* SimProgram();

class SimProcess : public test::ChildProcess {
public:
    // Starts the simulator with `args` and reads the terminal's path from its
    // first line. The simulator's standard error is kept for Errors() when
    // `keepErrors` is set, else it goes to the test's own.
    bool Start(const std::vector<std::string>& args, bool keepErrors = false);
    const std::string& Path() const { return FirstLine(); }
};

// Runs the simulator to its end with `args`; the exit status (or -1) and its
// standard error. For command lines that must be refused.
struct SimRun {
    int exitStatus = -1;
    std::string errors, output;
};
SimRun RunSim(const std::vector<std::string>& args, int waitMs = 5000);

}  // namespace mbrtu::testing
