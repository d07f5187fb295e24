#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace mbrtu::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Reads what is available on `fd` within `ms`; false at end of file.
bool ReadSome(int fd, std::string& into, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<std::size_t>(n));
    return true;
}

pid_t Spawn(const std::vector<std::string>& args, int& out, int& err, bool keepErrors)
{
    int o[2], e[2] = {-1, -1};
    if (pipe2(o, O_CLOEXEC) != 0) return -1;
    if (keepErrors && pipe2(e, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // The simulator must not outlive a test that is killed by its timeout.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(o[1], 1);
        if (keepErrors) dup2(e[1], 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(SimProgram()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SimProgram(), argv.data());
        _exit(127);
    }
    close(o[1]);
    out = o[0];
    if (keepErrors) {
        close(e[1]);
        err = e[0];
    }
    return pid;
}

}  // namespace

const char* SimProgram() { return MBRTU_SIM_PROGRAM; }

SimProcess::~SimProcess()
{
    if (pid_ > 0) (void)Stop(SIGKILL, 2000);
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

bool SimProcess::Start(const std::vector<std::string>& args, bool keepErrors)
{
    pid_ = Spawn(args, out_, err_, keepErrors);
    if (pid_ < 0) return false;
    std::string first;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (first.find('\n') == std::string::npos && Clock::now() < until) {
        if (!ReadSome(out_, first, 100)) break;
    }
    const std::size_t end = first.find('\n');
    if (end == std::string::npos) return false;
    path_ = first.substr(0, end);
    return !path_.empty();
}

int SimProcess::WaitForExit(int waitMs)
{
    if (pid_ <= 0) return -1;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            CollectErrors();
            return status;
        }
        if (Clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int SimProcess::Stop(int signal, int waitMs)
{
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const int status = WaitForExit(waitMs);
    if (status != -1) return status;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

void SimProcess::CollectErrors()
{
    if (err_ < 0) return;
    while (ReadSome(err_, errors_, 200)) {
        pollfd p{err_, POLLIN, 0};
        if (poll(&p, 1, 0) == 0) break;
    }
}

SimRun RunSim(const std::vector<std::string>& args, int waitMs)
{
    SimRun run;
    int out = -1, err = -1;
    const pid_t pid = Spawn(args, out, err, true);
    if (pid < 0) return run;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    bool outOpen = true, errOpen = true;
    while ((outOpen || errOpen) && Clock::now() < until) {
        if (outOpen) outOpen = ReadSome(out, run.output, 20);
        if (errOpen) errOpen = ReadSome(err, run.errors, 20);
    }
    int status = 0;
    if (outOpen || errOpen) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    } else if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    close(out);
    close(err);
    return run;
}

}  // namespace mbrtu::testing
