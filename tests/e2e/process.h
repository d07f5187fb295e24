// Programs the end-to-end tests start: run to completion with a time limit,
// or kept running in the background and stopped by their own process id.
#pragma once

#include <string>
#include <vector>

namespace mbrtu::e2e {

struct Outcome {
    int status = -1;  // exit status; -1 when killed for running too long
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments; kills it (by its pid) after timeoutMs.
Outcome Run(const std::vector<std::string>& argv, int timeoutMs);

class Background {
public:
    // Starts the program and waits for its first line of output.
    Background(const std::vector<std::string>& argv, int startTimeoutMs);
    ~Background();  // SIGTERM, then SIGKILL, to this one process
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    const std::string& FirstLine() const { return firstLine_; }
    bool Started() const { return !firstLine_.empty(); }

private:
    int pid_ = -1;
    int out_ = -1;
    std::string firstLine_;
};

}  // namespace mbrtu::e2e
