// mbrtu-host: what the panel runtime does with the driver, on a command line.
#include <cstdio>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/errors.h"
#include "host/options.h"

int main(int argc, char** argv)
{
    using namespace mbrtu::host;
    try {
        const Invocation invocation = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        const Command* command = FindCommand(invocation.command);
        if (invocation.help || command == nullptr) {
            if (command != nullptr) {
                PrintCommandHelp(*command);
            } else {
                PrintGeneralHelp();
            }
            return invocation.help ? 0 : static_cast<int>(ExitStatus::BadInput);
        }
        return command->run(invocation);
    } catch (const HostError& error) {
        std::fprintf(stderr, "mbrtu-host: %s\n", error.what());
        return static_cast<int>(error.status());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mbrtu-host: %s\n", error.what());
        return static_cast<int>(ExitStatus::Setup);
    }
}
