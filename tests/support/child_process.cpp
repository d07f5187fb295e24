/*
 * Starts programs with fork and execv and reads their output through pipes. Run does it all in one
 * call: it drains both pipes until they close or time is up, then collects the exit status or
 * kills the child. ChildProcess spreads this over Start and then Stop or WaitForExit, with pid_
 * above zero for as long as there is a process to collect. Waiting goes through Reap, which polls,
 * so that each wait has a limit.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace mbrtu::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int KillWaitMs = 2000;

int LeftMs(Clock::time_point deadline)
{
    // Clamped at zero because poll takes a negative timeout as no limit at all.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads what is available on `fd` within `ms`; false at end of file.
bool ReadSome(int fd, std::string& into, int ms)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout counts as success with nothing added, so callers need a limit of their own; only
    // end of file or a failed read gives false.
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Starts the program with standard input from /dev/null and its output (and
// standard error, when `err` is not null) into new pipes.
pid_t Spawn(const std::vector<std::string>& argv, int& out, int* err)
{
    int o[2], e[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the started program and of other children.
    // The copies dup2 makes do not inherit the flag, so standard output and error stay open.
    if (argv.empty() || pipe2(o, O_CLOEXEC) != 0) return -1;
    if (err != nullptr && pipe2(e, O_CLOEXEC) != 0) {
        close(o[0]);
        close(o[1]);
        return -1;
    }
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // A child must not outlive a test that is killed by its timeout.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(o[1], STDOUT_FILENO);
        if (err != nullptr) dup2(e[1], STDERR_FILENO);
        // No PATH search is made, so argv[0] must be a path. execv returns only on failure, and
        // _exit then ends the child without running the exit handlers or flushing the stdio
        // buffers it copied from the test. Run reports this as status 127.
        execv(raw[0], raw.data());
        _exit(127);
    }
    // While the parent held a write end itself, its reads would never see end of file.
    close(o[1]);
    out = o[0];
    if (err != nullptr) {
        close(e[1]);
        *err = e[0];
    }
    if (pid < 0) {
        close(out);
        if (err != nullptr) close(*err);
    }
    return pid;
}

// The wait status once `pid` has ended within `ms`, else -1.
int Reap(pid_t pid, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        int status = 0;
        // Tried before the deadline is checked, so even a wait of 0 ms collects a child that has
        // already ended.
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Kill(pid_t pid)
{
    kill(pid, SIGKILL);
    return Reap(pid, KillWaitMs);
}

}  // namespace

Outcome Run(const std::vector<std::string>& argv, int timeoutMs)
{
    Outcome outcome;
    int out = -1, err = -1;
    const pid_t pid = Spawn(argv, out, &err);
    if (pid < 0) return outcome;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        // Both pipes are polled together; reading one to its end first could leave the child
        // blocked on the other once that is full.
        if (poll(fds, 2, LeftMs(deadline)) <= 0) break;  // time is up
        for (int i = 0; i < 2; ++i) {
            // A hang-up may come without POLLIN, and only the read that follows finds the end of
            // file. poll skips entries whose fd is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    // The pipes can close shortly before the process can be collected, hence the extra 50 ms.
    const int status = Reap(pid, LeftMs(deadline) + 50);
    if (status == -1) {
        (void)Kill(pid);
        outcome.err += "\n[killed: ran longer than " + std::to_string(timeoutMs) + " ms]";
        return outcome;
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) (void)Stop(SIGTERM, KillWaitMs);
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool keepErrors, int firstLineMs)
{
    pid_ = Spawn(argv, out_, keepErrors ? &err_ : nullptr);
    if (pid_ < 0) return false;
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(firstLineMs);
    while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (!ReadSome(out_, text, 100)) break;
    }
    const std::size_t end = text.find('\n');
    // The child may still be running here. pid_ stays set, so the destructor or Stop ends it.
    if (end == std::string::npos) return false;
    firstLine_ = text.substr(0, end);
    return !firstLine_.empty();
}

int ChildProcess::WaitForExit(int waitMs)
{
    if (pid_ <= 0) return -1;
    const int status = Reap(pid_, waitMs);
    if (status != -1) {
        // Once collected, the id may be given to another process, so it must not be signalled
        // again.
        pid_ = -1;
        CollectErrors();
    }
    return status;
}

int ChildProcess::Stop(int signal, int waitMs)
{
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const int status = WaitForExit(waitMs);
    // This is the raw wait status, not the exit code: a child that exits with 3 gives 768 on
    // Linux.
    if (status != -1) return status;
    (void)Kill(pid_);
    pid_ = -1;
    return -1;
}

void ChildProcess::CollectErrors()
{
    if (err_ < 0) return;
    while (ReadSome(err_, errors_, 200)) {
        pollfd p{err_, POLLIN, 0};
        // Stops as soon as the pipe is empty instead of waiting for end of file, which would not
        // come while a descendant of the child still held the pipe open.
        if (poll(&p, 1, 0) == 0) break;
    }
}

}  // namespace mbrtu::test
