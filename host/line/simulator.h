// The embedded default: with no --port the host starts mbrtu-sim on a
// pseudo-terminal and talks to it.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace mbrtu::host {

// The embedded simulator's command line: stations 1 to 16 and the default
// station, and an identity of its own so that ident and scan --ident have
// something to show.
std::vector<std::string> EmbeddedSimulatorArguments(int defaultStation);

class Simulator {
public:
    // path empty: mbrtu-sim beside the host, then in ../sim/. Throws
    // HostError (Setup) when it cannot be found or does not start.
    Simulator(const std::string& path, const std::vector<std::string>& arguments);
    ~Simulator();  // stops the one process it started
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The pseudo-terminal the simulator serves, from its first line of output.
    const std::string& PortPath() const { return portPath_; }

private:
    void Stop();

    std::string portPath_;
    long process_ = -1;
    int output_ = -1;
    std::thread drain_;  // keeps reading what the simulator prints later, so it never blocks
};

}  // namespace mbrtu::host
