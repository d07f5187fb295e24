// mbrtu-host: what the panel runtime does with the driver, on a command line.
#include <csignal>
#include <string>
#include <vector>

#include "host/commands/commands.h"

int main(int argc, char** argv)
{
#if !defined(_WIN32)
    // A reader that went away (| head) makes a write fail, and the host ends
    // with the status of lost output, rather than dying of the signal.
    (void)std::signal(SIGPIPE, SIG_IGN);
#endif
    return mbrtu::host::HostMain(std::vector<std::string>(argv + 1, argv + argc), nullptr);
}
