// Starting and stopping mbrtu-sim: fork and exec, first line through a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/base/program_folder.h"
#include "host/base/errors.h"
#include "host/line/simulator.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

constexpr int StartTimeoutMs = 5000;
constexpr int StopTimeoutMs = 2000;

std::string FindSimulator(const std::string& path)
{
    std::vector<std::string> candidates;
    if (!path.empty()) {
        candidates.push_back(path);
    } else {
        const std::string here = ProgramFolder();
        candidates.push_back(here + "mbrtu-sim");
        candidates.push_back(here + "../sim/mbrtu-sim");
    }
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    std::string tried;
    for (const std::string& candidate : candidates) tried += (tried.empty() ? "" : ", ") + candidate;
    FailSetup("no --port given and no simulator to start (looked for " + tried +
              "); give --port PATH for a serial port, or build mbrtu-sim");
}

bool WaitFor(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

Simulator::Simulator(const std::string& path, const std::vector<std::string>& arguments)
{
    const std::string program = FindSimulator(path);
    if (StopRequested()) throw HostError(ExitStatus::Stopped, "stopped before the simulator started");
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) FailSetup(std::string("cannot start the simulator: ") + std::strerror(errno));

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) FailSetup(std::string("cannot start the simulator: ") + std::strerror(errno));
    if (pid == 0) {
#if defined(__linux__)
        // The simulator ends with the host, however the host ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        // The host's stop handlers are not the simulator's: a stop before the exec ends it.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        // The host ignores SIGPIPE; the simulator keeps the default it expects.
        signal(SIGPIPE, SIG_DFL);
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        execv(program.c_str(), raw.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    process_ = pid;
    output_ = pipeEnds[0];

    // The first line names the pseudo-terminal to open.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    while (line.find('\n') == std::string::npos && !StopRequested()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{output_, POLLIN, 0};
        const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;  // a stop's handler looked at above
        if (ready <= 0) break;
        char buffer[256];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = line.find('\n');
    if (end == std::string::npos || end == 0) {
        Stop();
        // A stop asked for meanwhile (which a Ctrl-C brings the simulator too) is no fault of its start.
        if (StopRequested()) throw HostError(ExitStatus::Stopped, "stopped while the simulator started");
        FailSetup("the simulator " + program + " did not say which port it serves");
    }
    portPath_ = line.substr(0, end);
    if (!portPath_.empty() && portPath_.back() == '\r') portPath_.pop_back();
    drain_ = std::thread([fd = output_] {
        char buffer[256];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
    });
}

Simulator::~Simulator() { Stop(); }

void Simulator::Stop()
{
    if (process_ > 0) {
        const auto pid = static_cast<pid_t>(process_);
        kill(pid, SIGTERM);
        if (!WaitFor(pid, StopTimeoutMs)) {
            kill(pid, SIGKILL);
            (void)WaitFor(pid, StopTimeoutMs);
        }
        process_ = -1;
    }
    // The simulator has exited, so the drain sees the end of its output.
    if (drain_.joinable()) drain_.join();
    if (output_ >= 0) close(output_);
    output_ = -1;
}

}  // namespace mbrtu::host
