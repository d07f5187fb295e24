// mbrtu-sim: a Modbus RTU slave on a pseudo-terminal or a TCP port, for the
// host, the demo and the end-to-end tests.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "sim/options.h"
#include "sim/pty.h"
#include "sim/server.h"
#include "sim/station_tables.h"
#include "sim/tcp_line.h"

namespace {

// The handler does nothing but set this flag; a volatile sig_atomic_t can be written from a signal
// handler without being seen half changed.
volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

// The stop signals stay blocked except while the server waits, so none can
// fall between its check of the flag and its wait.
bool CatchStopSignals(sigset_t& waitMask)
{
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
    // waitMask receives the mask in force before the block. The loop below takes the stop signals
    // out of it, so a wait under this mask lets them in even if the process was started with them
    // blocked.
    if (sigprocmask(SIG_BLOCK, &stops, &waitMask) != 0) return false;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        sigdelset(&waitMask, s);
        struct sigaction a {};
        a.sa_handler = OnStopSignal;
        sigemptyset(&a.sa_mask);
        if (sigaction(s, &a, nullptr) != 0) return false;
    }
    // A write to a connection the master has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace mbrtu::sim;
    const auto parsed = ParseCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    if (parsed.outcome == ParsedCommandLine::Outcome::Help) {
        // fputs needs a terminating NUL, which a string_view does not promise; it is there because
        // the view covers a whole string literal.
        std::fputs(HelpText().data(), stdout);
        return 0;
    }
    if (parsed.outcome == ParsedCommandLine::Outcome::Error) {
        std::fprintf(stderr, "mbrtu-sim: %s\n", parsed.error.c_str());
        return 2;
    }
    const Options& options = parsed.options;

    sigset_t waitMask;
    // Done before the line and the link exist, so a stop signal during the setup stays pending
    // instead of ending the process with the link left behind.
    if (!CatchStopSignals(waitMask)) {
        std::perror("mbrtu-sim: signals");
        return 1;
    }
    std::string error;
    StationTables tables;
    if (!tables.Build(options.stations, error)) {
        std::fprintf(stderr, "mbrtu-sim: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<Line> line;
    if (options.tcp) {
        auto tcp = std::make_unique<TcpLine>();
        if (!tcp->Listen(options.tcpHost, options.tcpPort, error)) {
            std::fprintf(stderr, "mbrtu-sim: %s\n", error.c_str());
            return 1;
        }
        line = std::move(tcp);
    } else {
        auto pty = std::make_unique<PtyPair>();
        if (!pty->Open(error)) {
            std::fprintf(stderr, "mbrtu-sim: %s\n", error.c_str());
            return 1;
        }
        line = std::move(pty);
    }
    Server server(options, *line, tables, waitMask, stopRequested);
    if (!server.Start(error)) {
        std::fprintf(stderr, "mbrtu-sim: %s\n", error.c_str());
        return 1;
    }
    if (!options.link.empty() && !MakeLink(options.link, line->Name(), error)) {
        std::fprintf(stderr, "mbrtu-sim: %s\n", error.c_str());
        return 1;
    }
    // Printed once the server has started and the link is made, so a program waiting for this line
    // can use either. The flush is needed because output to a pipe is buffered in blocks.
    std::printf("%s\n", line->Name().c_str());
    std::fflush(stdout);

    const int status = server.Run();
    if (!options.link.empty()) RemoveLink(options.link, line->Name());
    return status;
}
