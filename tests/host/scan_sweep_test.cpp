// scan's sweep of line settings as the command line gives it: lists of
// speeds and parities for scan, one value for every other command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/commands/options.h"

namespace mbrtu::host {
namespace {

// Feeds whole command lines to ParseCommandLine and checks where speeds and parities land. Lists
// given to scan fill the sweep's own lists in the order written, a single value goes to the line
// settings alone, and a list on another command or a bad entry in a list ends in a HostError with
// the BadInput status.
TEST(ScanSweep, ListsOfSpeedsAndParitiesAreForScan)
{
    const Invocation sweep =
        ParseCommandLine({"scan", "--baud", "9600,19200,38400", "--parity", "N,E,o", "--probe", "W:4:1000"});
    EXPECT_EQ(sweep.options.scanBauds, (std::vector<uint32_t>{9600, 19200, 38400}));
    // The lower-case o counts as odd parity too.
    EXPECT_EQ(sweep.options.scanParities, (std::vector<Parity>{Parity::None, Parity::Even, Parity::Odd}));
    // The first speed of the list also becomes the line's own setting.
    EXPECT_EQ(sweep.options.line.baud, 9600u);
    EXPECT_EQ(sweep.options.probe, "W:4:1000");

    // One value is a setting, not a sweep.
    const Invocation one = ParseCommandLine({"read", "W:4:0", "--baud", "19200", "--parity", "E"});
    EXPECT_TRUE(one.options.scanBauds.empty());
    EXPECT_TRUE(one.options.scanParities.empty());
    EXPECT_EQ(one.options.line.baud, 19200u);
    EXPECT_EQ(one.options.line.parity, Parity::Even);

    struct Refused {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Entries are checked one by one, so the message quotes only the bad one; the trailing comma
    // in "9600," leaves an empty last entry, refused as a word is.
    const Refused refused[] = {
        {{"read", "W:4:0", "--baud", "9600,19200"}, "lists of --baud or --parity values are for scan"},
        {{"poll", "W:4:0", "--parity", "N,E"}, "lists of --baud or --parity values are for scan"},
        {{"scan", "--baud", "9600,fast"}, "--baud wants a number, not 'fast'"},
        {{"scan", "--baud", "9600,"}, "--baud wants a number, not ''"},
        {{"scan", "--parity", "N,X"}, "--parity is N, E or O, not 'X'"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.arguments.back());
        try {
            (void)ParseCommandLine(r.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), ExitStatus::BadInput);
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace mbrtu::host
