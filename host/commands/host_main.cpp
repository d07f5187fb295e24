// From the command line to a command, and from a failure to its exit status.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/base/outside_text.h"
#include "host/binding/device.h"
#include "host/commands/commands.h"
#include "host/commands/option_docs.h"
#include "host/commands/option_table.h"
#include "host/report/output_fault.h"

namespace mbrtu::host {

namespace {

// "read, write, ... or ports".
std::string CommandList()
{
    std::vector<std::string> names;
    for (const Command& command : AllCommands()) names.emplace_back(command.name);
    return WordList(names);
}

// Output that was lost turns a success, or a failure the lost rows would
// have shown, into its own status; a stop or a refusal keeps its own.
int WithOutputChecked(int status, const std::function<void(const char*)>& report)
{
    const auto fault = OutputFault();
    if (!fault) return status;
    report(fault->c_str());
    const bool outranked = status == static_cast<int>(ExitStatus::Ok) || status == static_cast<int>(ExitStatus::ExchangeFailed);
    return outranked ? static_cast<int>(ExitStatus::OutputFailed) : status;
}

int Run(const std::vector<std::string>& arguments, const std::function<void(const char*)>& report)
{
    try {
        const Invocation invocation = ParseCommandLine(arguments);
        if (!invocation.generate.empty()) {
            std::fputs(GeneratedText(invocation.generate).c_str(), stdout);
            return static_cast<int>(ExitStatus::Ok);
        }
        if (invocation.version) return PrintVersion(invocation.options);
        if (const auto warning = ModelNameWarning(invocation.options.model)) {
            std::fprintf(stderr, "mbrtu-host: warning: %s\n", warning->c_str());
        }
        const Command* command = FindCommand(invocation.command);
        if (invocation.help || command == nullptr) {
            if (command != nullptr) {
                PrintCommandHelp(*command);
            } else {
                PrintGeneralHelp();
            }
            if (invocation.help) return 0;
            report(("no command given: " + CommandList()).c_str());
            return static_cast<int>(ExitStatus::BadInput);
        }
        return command->run(invocation);
    } catch (const HostError& error) {
        report(error.what());
        return static_cast<int>(error.status());
    } catch (const std::exception& error) {
        report(error.what());
        return static_cast<int>(ExitStatus::Setup);
    }
}

}  // namespace

int HostMain(const std::vector<std::string>& arguments, std::string* errorText)
{
    // A refusal may quote what came from outside (a tag file's field, an argument): shown by the one rule.
    const auto report = [&](const char* raw) {
        const std::string text = ShownLines(raw);
        if (errorText != nullptr) {
            *errorText = text;
        } else {
            std::fprintf(stderr, "mbrtu-host: %s\n", text.c_str());
        }
    };
    return WithOutputChecked(Run(arguments, report), report);
}

}  // namespace mbrtu::host
