/*
 * Starts programs with fork and execv, captures their output through pipes and reaps them by
 * process id against steady-clock deadlines. Run drains both pipes until they end or time runs
 * out, then collects the exit status, stopping a child that is still alive. Background reads just
 * the first line of stdout and leaves the child running until the destructor stops it.
 */
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace mbrtu::e2e {
namespace {

using Clock = std::chrono::steady_clock;

int LeftMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero because a negative timeout would make poll wait without limit.
    return left > 0 ? static_cast<int>(left) : 0;
}

int Spawn(const std::vector<std::string>& argv, int outFd, int errFd)
{
    // execv takes non-const pointers, so they point into this copy, which must not change once
    // they are collected.
    std::vector<std::string> copy = argv;
    std::vector<char*> raw;
    for (std::string& a : copy) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        // dup2 clears close-on-exec on the duplicate, so the program keeps its standard streams
        // while the original pipe ends close at execv.
        if (outFd >= 0) dup2(outFd, STDOUT_FILENO);
        if (errFd >= 0) dup2(errFd, STDERR_FILENO);
        execv(raw[0], raw.data());
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(127);
    }
    return pid;
}

bool Reap(int pid, int timeoutMs, int& status)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The status is checked at least once, even with a timeout of 0.
    do {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < deadline);
    return false;
}

void Stop(int pid)
{
    int status = 0;
    kill(pid, SIGTERM);
    if (!Reap(pid, 2000, status)) {
        kill(pid, SIGKILL);
        (void)Reap(pid, 2000, status);
    }
}

}  // namespace

Outcome Run(const std::vector<std::string>& argv, int timeoutMs)
{
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
    const int pid = Spawn(argv, out[1], err[1]);
    // While the parent held a write end, read would never report end of file.
    close(out[1]);
    close(err[1]);

    Outcome outcome;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const int ready = poll(fds, 2, LeftMs(deadline));
        if (ready <= 0) break;  // time is up
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    int status = -1;
    // The extra 50 ms lets a child that finished right at the deadline still be reaped: with 0 ms
    // left, Reap polls for 50.
    if (!Reap(pid, LeftMs(deadline) + 50, status)) {
        Stop(pid);
        outcome.status = -1;
        outcome.err += "\n[killed: ran longer than " + std::to_string(timeoutMs) + " ms]";
        return outcome;
    }
    outcome.status = status;
    return outcome;
}

Background::Background(const std::vector<std::string>& argv, int startTimeoutMs)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = Spawn(argv, out[1], -1);
    close(out[1]);
    out_ = out[0];
    const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, LeftMs(deadline)) <= 0) break;
        char buffer[256];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = text.find('\n');
    // Without a newline in time firstLine_ stays empty, so Started() is false, yet pid_ is kept
    // for the destructor.
    if (end != std::string::npos) firstLine_ = text.substr(0, end);
}

Background::~Background()
{
    if (pid_ > 0) Stop(pid_);
    if (out_ >= 0) close(out_);
}

}  // namespace mbrtu::e2e
