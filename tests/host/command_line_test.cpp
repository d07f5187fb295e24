// The command line: options anywhere, and errors a person can act on, with their exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/binding/device.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/commands/option_table.h"
#include "host/commands/options.h"
#include "tests/host/driver_path.h"

namespace mbrtu::host {
namespace {

TEST(CommandLine, OptionsMayStandAnywhereAndNegativeNumbersAreValues)
{
    const Invocation i = ParseCommandLine({"--trace", "write", "D:4:0", "--type=i32", "-5", "--station", "7", "--", "--9"});
    EXPECT_EQ(i.command, "write");
    EXPECT_EQ(i.arguments, (std::vector<std::string>{"D:4:0", "-5", "--9"}));
    EXPECT_TRUE(i.options.trace);
    EXPECT_EQ(i.options.type, ValueType::I32);
    EXPECT_EQ(i.options.station, 7);
    EXPECT_FALSE(i.options.retriesGiven);

    // The words a float may be are values too, in any letter case.
    const Invocation words = ParseCommandLine({"write", "W:4:0", "-inf", "-NaN", "-Infinity", "-.5", "--type", "f32"});
    EXPECT_EQ(words.arguments, (std::vector<std::string>{"W:4:0", "-inf", "-NaN", "-Infinity", "-.5"}));

    // A value that begins with -- is taken when written --option=VALUE.
    const Invocation inlineValue = ParseCommandLine({"read", "W:4:0", "--model=--trace", "--trace-file=--x"});
    EXPECT_EQ(inlineValue.options.model, "--trace");
    EXPECT_EQ(inlineValue.options.traceFile, "--x");
    EXPECT_FALSE(inlineValue.options.trace);
}

struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;  // must appear in what the host says
};

// Runs each case through the host's entry: its exit status and its words.
void ExpectEach(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string said;
        EXPECT_EQ(HostMain(c.arguments, &said), c.status) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
}

TEST(CommandLine, ErrorsSayWhatIsWrongAndExitWithTheirStatus)
{
    const std::string driver = DriverPath();
    const std::string longModel(80, 'm');
    const std::vector<Case> cases = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"read"}, 2, "missing arguments: mbrtu-host read REF[/TYPE[/ORDER]] [COUNT]"},
        {{"poll", "W:4:0", "--wide"}, 2, "--wide is for poll --format csv"},
        {{"poll", "W:4:0", "--output", "rows", "--format", "json"}, 2, "a JSON array cannot take"},
        {{"read", "W:4:0", "--max-per-request", "0"}, 2, "--max-per-request 0 is out of range (1 to 65536)"},
        {{"check"}, 2, "check reads the tags of a list"},
        {{"check", "--tags", "t.csv", "--type", "f32"}, 2, "--type does not apply to a tag list"},
        {{"parse", "W:4:1", "2", "3"}, 2, "too many arguments"},
        {{"read", "W:4:0", "--baud"}, 2, "--baud needs a value"},
        {{"read", "W:4:0", "--baud", "fast"}, 2, "--baud wants a number, not 'fast'"},
        {{"read", "W:4:0", "--parity", "X"}, 2, "--parity is N, E or O"},
        {{"read", "W:4:0", "--format", "xml"}, 2, "--format is table, csv, json or jsonl"},
        {{"read", "W:4:0", "--type", "u128"}, 2, "--type is u16, i16, hex, bcd, u32, i32, f32, u64, i64, f64 or str:N"},
        // Value types and byte orders, refused before any port is opened.
        {{"read", "W:4:0", "--type", "str:0"}, 2, "type 'str:0': str:N takes N registers, 1 to 125"},
        {{"read", "W:4:0", "--type", "str:x"}, 2, "type 'str:x': str:N takes N registers"},
        {{"read", "W:4:0", "--order", "ACBD"}, 2, "--order is ABCD, CDAB, BADC or DCBA"},
        {{"parse", "W:4:0", "--order", "CDAB", "--driver", driver}, 2, "--order needs a 32- or 64-bit --type"},
        {{"parse", "D:4:0", "--type", "u64", "--driver", driver}, 2, "area D carries 32-bit values"},
        // Addresses as people write them.
        {{"read", "W:4:1", "--one-based", "--model", "Haiwell"}, 2, "--one-based names the model itself"},
        {{"parse", "40001", "--model", "Haiwell", "--driver", driver}, 2, "only generic devices take"},
        {{"parse", "40101", "--one-based", "--driver", driver}, 2, "write W:4:101 on the one-based model"},
        {{"--version", "--driver", "/nonexistent/libmbrtu.so"}, 3, ""},
        {{"read", "W:4:0", "--station", "255"}, 2, "--station 255 is out of range"},
        // Station 0 is the broadcast address: refused for every command that waits for an answer.
        {{"read", "W:4:0", "--station", "0"}, 2, "--station 0: station 0 is the broadcast address"},
        {{"read", "W:4:0@0"}, 2, "reference W:4:0@0: station 0 is the broadcast address"},
        {{"poll", "X:0:3@0", "--times", "1"}, 2, "nothing to poll"},
        {{"status", "--station", "0"}, 2, "--station 0: station 0 is the broadcast address"},
        {{"scan", "0", "3"}, 2, "FIRST 0: station 0 is the broadcast address"},
        // ... and accepted where it is not the station asked (these fail later, opening the port).
        {{"read", "W:4:0@5", "--station", "0", "--port", "/nonexistent/tty0"}, 3, "cannot open port"},
        {{"write", "W:4:0@0", "1", "--port", "/nonexistent/tty0"}, 3, "cannot open port"},
        {{"write", "W:4:0", "1", "--station", "0", "--port", "/nonexistent/tty0"}, 3, "cannot open port"},
        {{"read", "W:4:0", "--retries", "0"}, 2, "--retries 0 is out of range"},
        {{"read", "W:4:0", "--bogus"}, 2, "unknown option --bogus"},
        // An option's value forgotten: the next option is not taken for it.
        {{"read", "W:4:0", "--model", "--trace"},
         2,
         "--model needs a value, and --trace is an option (a value that begins "
         "with -- is written --model=--trace)"},
        {{"read", "W:4:0", "--trace-file", "--trace"}, 2, "--trace-file needs a value, and --trace is an option"},
        {{"read", "W:4:0", "--format", "--port", "/dev/null"}, 2, "--format needs a value, and --port is an option"},
        {{"read", "W:4:0", "--trace=yes"}, 2, "--trace takes no value"},
        {{"read", "W:4", "--port", "/nonexistent"}, 2, "AREA:TYPE:OFFSET"},
        {{"read", "W:4:0", "0"}, 2, "COUNT 0 is out of range"},
        {{"read", "W:4:0", "many"}, 2, "COUNT 'many' is not a number"},
        {{"status", "0"}, 2, "FIRST 0: station 0 is the broadcast address"},
        {{"scan", "5", "2"}, 2, "LAST 2 is out of range"},
        {{"read", "W:4:0", "--port", "/nonexistent/tty0"}, 3, "cannot open port /nonexistent/tty0"},
        {{"parse", "W:4:0", "--driver", "/nonexistent/libmbrtu.so"}, 3, "driver not found: /nonexistent/libmbrtu.so"},
        {{"parse", "w:4:1", "--driver", driver}, 2, "area 'w' is not one of X"},
        {{"parse", "W:VV:1", "--model", "Haiwell", "--driver", driver}, 2, "type name 'VV' is not known here"},
        {{"parse", "W:Lamp:1", "--model", "Haiwell", "--driver", driver}, 2, "C M T V X Y AI AQ SM SV CCV TCV"},
        {{"parse", "W:4:1", "--model", longModel, "--driver", driver}, 2, "--model is 80 characters long"},
#if !defined(_WIN32)
        {{"read", "W:4:0", "--port", "/dev/null"}, 3, "/dev/null is not a serial port"},
#endif
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string said;
        EXPECT_EQ(HostMain(c.arguments, &said), c.status);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
}

TEST(CommandLine, OneBasedFillsTheModelNameTheDriverRecognises)
{
    const Invocation i = ParseCommandLine({"read", "W:4:1", "--one-based"});
    EXPECT_EQ(i.options.model, "ModBus RTU Slave(All Fuction OneBaseAddress)");
    EXPECT_EQ(ParseCommandLine({"read", "W:4:1", "--one-based", "--model", OneBasedModelName}).options.model,
              OneBasedModelName);
}

TEST(CommandLine, ModelNamesNearARecognisedOneGetAWarning)
{
    struct Case {
        const char* model;
        const char* named;  // nullptr: no warning
    };
    const Case cases[] = {
        {"Haiwel", "\"Haiwell\""},
        {"Hiawell AHCPU", "\"Haiwell\""},
        {"TienHong TH", "\"TianHong\""},
        {"Emersen EC20", "\"Emerson\""},
        {"megmet MC100", "\"megmeet\""},
        {"ModBus RTU Slave(All Function OneBaseAddress)", "\"ModBus RTU Slave(All Fuction OneBaseAddress)\""},
        {"Modbus RTU Slave(All Fuction OneBaseAddress", "OneBaseAddress)"},  // no closing parenthesis
        // Recognised names, in any letter case, and names near none.
        {"haiwell AHCPU", nullptr},
        {"TIANHONG", nullptr},
        {"ModBus RTU Slave(All Fuction OneBaseAddress)", nullptr},
        {"ModBus RTU Slave", nullptr},
        {"Delta DVP", nullptr},
        {"Siemens", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const auto warning = ModelNameWarning(c.model);
        if (c.named == nullptr) {
            EXPECT_FALSE(warning) << *warning;
        } else {
            ASSERT_TRUE(warning);
            EXPECT_NE(warning->find(c.named), std::string::npos) << *warning;
            EXPECT_EQ(warning->find('\n'), std::string::npos);
        }
    }
}

// Operands a person would not mean as they read, refused before any port is
// opened; the accepted ones fail later, opening the port that is not there.
TEST(CommandLine, AmbiguousPollOperandsAndProbesOffTheLineAreRefused)
{
    const std::string driver = DriverPath();
    const std::string noPort = "/nonexistent/tty0";
    const std::vector<Case> cases = {
        // A classic reference after one of the same table: two references, or a count?
        {{"poll", "40001", "40101"}, 2, "'40001 1 40101' for the two references, or 'W:4:0 40101' to read 40101 values"},
        {{"poll", "400001@2", "400101"}, 2, "'400001@2 400101' is ambiguous"},
        {{"poll", "30001@3", "30011"}, 2, "or 'W:3:0@3 30011'"},
        {{"poll", "00001", "00017"}, 2, "'00001 1 00017'"},
        {{"poll", "W:4:0", "2", "40001", "40101"}, 2, "'40001 40101' is ambiguous"},
        {{"poll", "40001", "100", "--port", noPort}, 3, "cannot open port"},
        {{"poll", "40001", "1", "40101", "--port", noPort}, 3, "cannot open port"},
        {{"poll", "W:4:0", "40101", "--port", noPort}, 3, "cannot open port"},
        // A probe must go on the line.
        {{"scan", "6", "8", "--probe", "W:Lamp:0", "--driver", driver},
         2,
         "--probe W:Lamp:0: the driver reads it without sending"},
        {{"scan", "--probe", "W:4:65535.3", "--driver", driver, "--port", noPort}, 3, "cannot open port"},
        // The probe as typed: something to read, without a station of its own, refused in the user's words.
        {{"scan", "--probe", "", "--port", noPort}, 2, "--probe needs a reference"},
        {{"scan", "--probe", "W:4:7@5", "--port", noPort}, 2, "--probe W:4:7@5: the scan reads the probe at each station"},
        {{"scan", "--probe", "X:1:0/f32", "--port", noPort}, 2, "--probe: reference 'X:1:0/f32': offset"},
        {{"scan", "--probe", "W:4:", "--port", noPort}, 2, "--probe: reference 'W:4:'"},
        {{"scan", "--probe", "W:VV:0", "--model", "Haiwell", "--driver", driver}, 2, "type name 'VV' is not known here"},
        {{"scan", "--probe", "W:4:0", "--driver", driver, "--port", noPort}, 3, "cannot open port"},
    };
    ExpectEach(cases);
}

TEST(CommandLine, HelpExistsForEveryCommand)
{
    for (const Command& command : AllCommands()) {
        // Each command's own help carries an example of it.
        const std::string example = std::string("mbrtu-host ") + command.name;
        const std::string details = command.details;
        EXPECT_TRUE(details.find("  " + example + " ") != std::string::npos ||
                    details.find("  " + example + "\n") != std::string::npos)
            << command.name;
        std::string said;
        EXPECT_EQ(HostMain({command.name, "--help"}, &said), 0) << command.name;
        EXPECT_EQ(HostMain({"help", command.name}, &said), 0) << command.name;
    }
}

// An option a command has no use for is refused, naming the commands it is
// for, before anything is opened; with help asked for nothing is refused.
TEST(CommandLine, OptionsACommandHasNoUseForAreRefused)
{
    const std::string noPort = "/nonexistent/tty0";
    const std::vector<Case> cases = {
        {{"read", "W:4:0", "--interval", "5"}, 2, "--interval does nothing for read: it is for write and poll"},
        {{"read", "W:4:0", "--times", "3"}, 2, "--times does nothing for read: it is for write and poll"},
        {{"write", "W:4:0", "1", "--tags", "t.csv"}, 2, "--tags does nothing for write: it is for read, poll and check"},
        {{"read", "W:4:0", "--report", "r.html"}, 2, "--report does nothing for read: it is for poll and check"},
        {{"read", "W:4:0", "--format", "csv", "--wide"}, 2, "--wide does nothing for read: it is for poll"},
        {{"scan", "--type", "f32"}, 2, "--type does nothing for scan"},
        {{"status", "--max-per-request", "4"}, 2, "--max-per-request does nothing for status"},
        {{"ident", "--ident"}, 2, "--ident does nothing for ident: it is for scan"},
        {{"read", "W:4:0", "--crc-included"}, 2, "--crc-included does nothing for read: it is for raw"},
        {{"poll", "W:4:0", "--all-orders"}, 2, "--all-orders does nothing for poll: it is for read and parse"},
        // The first refused option is named, wherever it stands.
        {{"--quiet", "read", "W:4:0", "--probe", "W:4:1"}, 2, "--quiet does nothing for read"},
        // Where they serve, the same options pass the parser and fail at the missing port.
        {{"write", "W:4:0", "1", "--times", "2", "--interval", "0", "--port", noPort}, 3, "cannot open port"},
        {{"poll", "W:4:0", "--times", "1", "--interval", "0", "--quiet", "--port", noPort}, 3, "cannot open port"},
        // Every command takes the line's, the device's and the output's options.
        {{"ports", "--baud", "19200", "--station", "3", "--format", "json", "--help"}, 0, ""},
        {{"parse", "W:4:0", "--port", noPort, "--timeout", "100", "--retries", "2", "--driver", DriverPath()}, 0, ""},
        {{"read", "--interval", "5", "--help"}, 0, ""},
        {{"help", "read", "--times", "3"}, 0, ""},
    };
    ExpectEach(cases);
}

TEST(CommandLine, AMissingCommandNamesEveryCommand)
{
    std::string said;
    EXPECT_EQ(HostMain({"--trace"}, &said), 2);
    EXPECT_NE(said.find("no command given"), std::string::npos) << said;
    for (const Command& command : AllCommands()) {
        EXPECT_NE(said.find(std::string(" ") + command.name), std::string::npos) << command.name << ": " << said;
    }
}

// The options a help text explains: the label at the start of each line of
// the section that begins with its title, up to the blank line after it.
std::vector<std::string> ExplainedIn(const std::string& help, const std::string& title)
{
    std::vector<std::string> options;
    auto at = help.find("\n" + title + "\n");
    if (at == std::string::npos) return options;
    at += title.size() + 2;
    while (at < help.size() && help[at] != '\n') {
        const auto end = help.find('\n', at);
        const std::string line = help.substr(at, end - at);
        if (line.starts_with("  -")) {
            std::string label = line.substr(2, line.find(' ', 2) - 2);
            if (label == "-h,") label = "--help";
            options.push_back(label);
        }
        at = end + 1;
    }
    return options;
}

// A command's --help explains its own options and names the common ones;
// the general --help explains them all.
TEST(CommandLine, EachCommandsHelpExplainsItsOwnOptionsAndNamesTheCommonOnes)
{
    struct Case {
        const char* command;
        std::vector<std::string> explained;  // in the help's order
    };
    const Case cases[] = {
        {"read", {"--type", "--order", "--swap-words", "--all-orders", "--tags", "--output", "--max-per-request"}},
        {"write", {"--type", "--order", "--swap-words", "--interval", "--times", "--quiet", "--max-per-request"}},
        {"poll",
         {"--type", "--order", "--swap-words", "--interval", "--times", "--quiet", "--tags", "--wide", "--output", "--report",
          "--max-per-request", "--max-gap", "--per-reference"}},
        {"check",
         {"--order", "--swap-words", "--tags", "--output", "--report", "--max-per-request", "--max-gap", "--per-reference"}},
        {"scan", {"--probe", "--ident"}},
        {"raw", {"--crc-included"}},
        {"status", {}},
    };
    constexpr const char* Common = "Common options (mbrtu-host --help explains them):\n"
                                   "  --port --baud --parity --data-bits --stop-bits --rs485";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Command* command = FindCommand(c.command);
        ASSERT_NE(command, nullptr);
        const std::string help = CommandHelpText(*command);
        EXPECT_EQ(ExplainedIn(help, std::string("Options of ") + c.command + ":"), c.explained) << help;
        EXPECT_NE(help.find(Common), std::string::npos) << help;
        EXPECT_NE(help.find("4 the\nresults or the --trace-file could not be written"), std::string::npos);
    }
    // The general help explains every option but the build's own, and names no common ones apart.
    const std::string general = GeneralHelpText();
    std::vector<std::string> every;
    for (const OptionRow& row : AllOptions()) {
        if (!row.hidden) every.emplace_back(row.name);
    }
    EXPECT_EQ(ExplainedIn(general, "Options:"), every);
    EXPECT_EQ(general.find("Common options"), std::string::npos);
    EXPECT_EQ(general.find("--generate"), std::string::npos);
    // --interval paces write --times as well as a poll's rounds.
    const std::string writeHelp = CommandHelpText(*FindCommand("write"));
    const auto interval = writeHelp.find("  --interval MS");
    ASSERT_NE(interval, std::string::npos);
    EXPECT_NE(writeHelp.substr(interval, writeHelp.find("\n  --", interval + 1) - interval).find("write --times"),
              std::string::npos);
    // check asks a silent station's later tags, one attempt each: its help says so.
    const std::string checkHelp = CommandHelpText(*FindCommand("check"));
    EXPECT_NE(checkHelp.find("still asked for its later tags"), std::string::npos) << checkHelp;
    EXPECT_EQ(checkHelp.find("(skipped)"), std::string::npos) << checkHelp;
}

}  // namespace
}  // namespace mbrtu::host
