// Parsing of the command line: options may stand before or after the command.
#include <cctype>
#include <string_view>

#include "host/base/errors.h"
#include "host/binding/device.h"
#include "host/commands/commands.h"
#include "host/commands/option_table.h"
#include "host/commands/options.h"

namespace mbrtu::host {
namespace {

bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// A negative number is a value to write, not an option: -5, -.5, and the
// words a floating-point value may be, -inf, -infinity and -nan.
bool IsNegativeNumber(std::string_view argument)
{
    if (argument.size() < 2 || argument[0] != '-') return false;
    if (std::isdigit(static_cast<unsigned char>(argument[1])) || argument[1] == '.') return true;
    std::string word(argument.substr(1));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "inf" || word == "infinity" || word == "nan";
}

// Settings that do not go together, or that another one completes.
void CheckSettings(Options& o)
{
    if (o.line.rtsGiven && !o.line.rs485) {
        FailBadInput("--rts-polarity, --rts-delay-before and --rts-delay-after set the RS-485 mode: add --rs485");
    }

    // --one-based fills in the model name by which the driver numbers from one.
    if (o.oneBased) {
        if (o.model != DefaultModelName && o.model != OneBasedModelName) {
            FailBadInput("--one-based names the model itself (\"" + std::string(OneBasedModelName) +
                         "\"): leave out --model '" + o.model + "'");
        }
        o.model = OneBasedModelName;
    }

    if (!o.tags.empty() && o.type != ValueType::Default) {
        FailBadInput("--type does not apply to a tag list: each tag's type is in its type column (empty: the "
                     "reference's own kind)");
    }
    if (!o.tags.empty() && o.allOrders) FailBadInput("--all-orders reads one reference in every order, not a tag list");
    // A file of rows is CSV unless the format says otherwise.
    const bool csvRows = o.format == OutputFormat::Csv || (o.format == OutputFormat::Table && !o.outputFile.empty());
    if (o.wide && !csvRows) FailBadInput("--wide is for poll --format csv: one row per round, a column per tag");
    if (!o.outputFile.empty() && o.format == OutputFormat::Json) {
        FailBadInput("--output appends rows, which a JSON array cannot take: use --format jsonl or csv");
    }
}

// An option the command has no use for: the first such is refused, with the
// commands it is for.
void RefuseUnserved(const Command& command, const Options& o, const std::vector<const OptionRow*>& given)
{
    if (command.id != CommandId::Scan && (!o.scanBauds.empty() || !o.scanParities.empty())) {
        FailBadInput("lists of --baud or --parity values are for scan; give one value");
    }
    for (const OptionRow* row : given) {
        if (!row->serves.Has(command.id)) {
            FailBadInput(std::string(row->name) + " does nothing for " + command.name + ": it is for " +
                         CommandNames(row->serves) + " (mbrtu-host " + command.name + " --help lists what " + command.name +
                         " takes)");
        }
    }
}

}  // namespace

Invocation ParseCommandLine(const std::vector<std::string>& arguments)
{
    Invocation invocation;
    Options& o = invocation.options;
    bool onlyOperands = false;
    std::vector<const OptionRow*> given;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (onlyOperands || !IsOption(argument) || IsNegativeNumber(argument)) {
            if (invocation.command.empty()) {
                invocation.command = std::string(argument);
            } else {
                invocation.arguments.emplace_back(argument);
            }
            continue;
        }
        if (argument == "--") {
            onlyOperands = true;
            continue;
        }

        std::string name(argument);
        std::string inlineValue;
        bool hasInlineValue = false;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
            hasInlineValue = true;
        }
        const auto value = [&]() -> std::string {
            if (hasInlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) FailBadInput(name + " needs a value");
            // A forgotten value would otherwise take the next option as its own.
            const std::string& next = arguments[i + 1];
            if (next.starts_with("--")) {
                FailBadInput(name + " needs a value, and " + next + " is an option (a value that begins with -- is written " +
                             name + "=" + next + ")");
            }
            return arguments[++i];
        };
        const OptionRow* row = FindOption(name);
        if (row == nullptr) FailBadInput("unknown option " + name + " (mbrtu-host --help lists them)");
        if (row->value.empty() && hasInlineValue) FailBadInput(name + " takes no value");
        const std::string text = row->value.empty() ? std::string() : value();
        row->apply(invocation, GivenOption{row->name, text});
        given.push_back(row);
    }

    CheckSettings(o);

    if (invocation.command == "help") {
        invocation.help = true;
        invocation.command = invocation.arguments.empty() ? "" : invocation.arguments.front();
        invocation.arguments.clear();
    }
    const Command* command = invocation.command.empty() ? nullptr : FindCommand(invocation.command);
    if (!invocation.command.empty() && command == nullptr) {
        FailBadInput("unknown command '" + invocation.command + "' (mbrtu-host --help lists them)");
    }

    // What help or the version is asked with is not run, so nothing is refused for it.
    if (command == nullptr || invocation.help || invocation.version) return invocation;
    RefuseUnserved(*command, o, given);
    return invocation;
}

}  // namespace mbrtu::host
