// The command line: options anywhere, and errors a person can act on, with their exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/commands.h"
#include "host/commands/errors.h"
#include "host/commands/options.h"
#include "tests/host/driver_path.h"

namespace mbrtu::host {
namespace {

TEST(CommandLine, OptionsMayStandAnywhereAndNegativeNumbersAreValues)
{
    const Invocation i =
        ParseCommandLine({"--trace", "write", "D:4:0", "--type=i32", "-5", "--station", "7", "--", "--9"});
    EXPECT_EQ(i.command, "write");
    EXPECT_EQ(i.arguments, (std::vector<std::string>{"D:4:0", "-5", "--9"}));
    EXPECT_TRUE(i.options.trace);
    EXPECT_EQ(i.options.type, ValueType::I32);
    EXPECT_EQ(i.options.station, 7);
    EXPECT_FALSE(i.options.retriesGiven);
}

struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;  // must appear in what the host says
};

TEST(CommandLine, ErrorsSayWhatIsWrongAndExitWithTheirStatus)
{
    const std::string driver = DriverPath();
    const std::string longModel(80, 'm');
    const std::vector<Case> cases = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"read"}, 2, "missing arguments: mbrtu-host read REF [COUNT]"},
        {{"parse", "W:4:1", "2", "3"}, 2, "too many arguments"},
        {{"read", "W:4:0", "--baud"}, 2, "--baud needs a value"},
        {{"read", "W:4:0", "--baud", "fast"}, 2, "--baud wants a number, not 'fast'"},
        {{"read", "W:4:0", "--parity", "X"}, 2, "--parity is N, E or O"},
        {{"read", "W:4:0", "--format", "xml"}, 2, "--format is table, csv, json or jsonl"},
        {{"read", "W:4:0", "--type", "u64"}, 2, "--type is u16"},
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

TEST(CommandLine, HelpExistsForEveryCommand)
{
    for (const Command& command : AllCommands()) {
        std::string said;
        EXPECT_EQ(HostMain({command.name, "--help"}, &said), 0) << command.name;
        EXPECT_EQ(HostMain({"help", command.name}, &said), 0) << command.name;
    }
}

}  // namespace
}  // namespace mbrtu::host
