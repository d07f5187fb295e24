// The host's commands: each one a file, all listed here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/option_table.h"
#include "host/commands/options.h"

namespace mbrtu::host {

struct Command {
    const char* name;
    const char* usage;    // what follows the name
    const char* summary;  // one line for the list of commands
    const char* details;  // the rest of its --help
    int (*run)(const Invocation& invocation);
    CommandId id;  // which options it takes
};

// The whole program: returns the exit status. Errors go to stderr, or into
// errorText when it is given.
int HostMain(const std::vector<std::string>& arguments, std::string* errorText);

std::span<const Command> AllCommands();
const Command* FindCommand(std::string_view name);
const Command& CommandOf(CommandId id);
// "read, poll and check".
std::string CommandNames(CommandSet commands);

// An option as the help and the man page show it: its label ("--baud N",
// "-h, --help") and its words with its default, after the commands it is
// for when it is not for every one and namingCommands says so.
std::string OptionLabel(const OptionRow& row);
std::string OptionHelp(const OptionRow& row, bool namingCommands);

// The help texts, and the same printed to stdout.
std::string GeneralHelpText();
std::string CommandHelpText(const Command& command);
void PrintGeneralHelp();
void PrintCommandHelp(const Command& command);
// The version and the driver the options lead to: its path and whether its
// one export is there. Exit status 0, or 3 without a usable driver.
int PrintVersion(const Options& options);

int RunRead(const Invocation& invocation);
int RunWrite(const Invocation& invocation);
int RunPoll(const Invocation& invocation);
int RunCheck(const Invocation& invocation);
int RunStatus(const Invocation& invocation);
int RunParse(const Invocation& invocation);
int RunScan(const Invocation& invocation);
int RunPorts(const Invocation& invocation);
// Frames of the host's own, outside the driver.
int RunRaw(const Invocation& invocation);
int RunIdent(const Invocation& invocation);
int RunDiag(const Invocation& invocation);

}  // namespace mbrtu::host
