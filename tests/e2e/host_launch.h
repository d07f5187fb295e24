// Running the built mbrtu-host against a simulator's port, the one way every
// end-to-end test does it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace mbrtu::e2e {

// What every run of a test's host takes besides its own arguments.
struct HostLaunch {
    // After --port PORT, so they win over the same options among the arguments.
    std::vector<std::string> trailing;
    bool csvUnlessFormatGiven = false;  // --format csv, unless the arguments name a format
    int timeLimitMs = 60000;
};

// mbrtu-host ARGUMENTS --port PORT TRAILING..., as a command line.
inline std::vector<std::string> HostArgv(const HostLaunch& launch, const std::string& port,
                                         const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{MBRTU_HOST_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end(), {"--port", port});
    argv.insert(argv.end(), launch.trailing.begin(), launch.trailing.end());
    bool format = false;
    for (const std::string& a : arguments) format = format || a == "--format";
    if (launch.csvUnlessFormatGiven && !format) argv.insert(argv.end(), {"--format", "csv"});
    return argv;
}

// Runs that command line; ms: the wall time it took.
inline test::Outcome RunHost(const HostLaunch& launch, const std::string& port, const std::vector<std::string>& arguments,
                             double* ms = nullptr)
{
    const std::vector<std::string> argv = HostArgv(launch, port, arguments);
    const auto start = std::chrono::steady_clock::now();
    test::Outcome o = test::Run(argv, launch.timeLimitMs);
    if (ms != nullptr) *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return o;
}

}  // namespace mbrtu::e2e
