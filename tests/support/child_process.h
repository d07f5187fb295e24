// Programs a test starts as child processes: run to completion within a time
// limit, or kept running in the background until stopped. A child is the
// test's own: it is stopped by its process id (never by name), and it dies
// with the test if the test dies first.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mbrtu::test {

struct Outcome {
    int status = -1;  // exit status; -1 when killed for running too long, or ended by a signal
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments, standard input empty; kills it after timeoutMs.
Outcome Run(const std::vector<std::string>& argv, int timeoutMs);

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // SIGTERM, then SIGKILL, to this one process

    // Starts argv[0] with the arguments and waits up to `firstLineMs` for the
    // first line of its output; false when no line came. Its standard error
    // is kept for Errors() with `keepErrors`, else it goes to the test's own.
    bool Start(const std::vector<std::string>& argv, bool keepErrors = false, int firstLineMs = 20000);

    const std::string& FirstLine() const { return firstLine_; }
    pid_t Pid() const { return pid_; }

    // Sends `signal` and waits up to `waitMs` for the exit; returns the wait
    // status, or -1 when the process had to be killed.
    int Stop(int signal = 15, int waitMs = 5000);

    // Waits up to `waitMs` for the process to end by itself; returns the wait
    // status, or -1 if it is still running.
    int WaitForExit(int waitMs);

    // What the process wrote to standard error (with keepErrors), once it has ended.
    const std::string& Errors() const { return errors_; }

private:
    void CollectErrors();

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string firstLine_, errors_;
};

}  // namespace mbrtu::test
