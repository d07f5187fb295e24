// scan's rule for which stations are there, and its progress line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/binding/station_presence.h"
#include "host/report/terminal.h"

namespace mbrtu::host {
namespace {

TEST(ScanPresence, EveryFailureKindSaysWhetherTheStationIsThere)
{
    struct Case {
        FailureKind kind;
        Presence presence;
    } const cases[] = {
        {FailureKind::None, Presence::Answered},
        // An exception is an answer: the station is there and refused.
        {FailureKind::Exception, Presence::Refused},
        // Its own bytes, spoiled: there, at other settings most likely.
        {FailureKind::BadCrc, Presence::Garbled},
        {FailureKind::Short, Presence::Garbled},
        {FailureKind::WrongFunction, Presence::Garbled},
        {FailureKind::ReplyMismatch, Presence::Garbled},
        // Nothing of its own.
        {FailureKind::Silent, Presence::Absent},
        {FailureKind::WrongStation, Presence::Absent},
        {FailureKind::ShortSend, Presence::Absent},
        {FailureKind::Stopped, Presence::Absent},
        {FailureKind::PortGone, Presence::Absent},
        {FailureKind::Refused, Presence::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FailureKindName(c.kind));
        EXPECT_EQ(PresenceOf(c.kind), c.presence);
    }
    EXPECT_TRUE(CleanAnswer(Presence::Answered));
    EXPECT_TRUE(CleanAnswer(Presence::Refused));
    EXPECT_FALSE(CleanAnswer(Presence::Garbled));
}

// What a terminal shows of the text: a carriage return goes back to the
// start of the line, every other character overwrites the one under it.
std::string Shown(const std::string& written)
{
    std::string line;
    std::size_t column = 0;
    for (const char c : written) {
        if (c == '\r') {
            column = 0;
            continue;
        }
        if (column == line.size()) line += c;
        else line[column] = c;
        ++column;
    }
    return line;
}

std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

TEST(ScanProgress, AShorterLineLeavesNothingOfTheLongerOne)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProgressLine progress(file);
    progress.Show("scanning 115200 8N1, station 10 (1 to 247): 0 answered");
    progress.Show("scanning 9600 8N1, station 9 (1 to 247): 0 answered");
    const long afterShorter = std::ftell(file);
    progress.Clear();
    std::fputs("scanned stations 1 to 9: 0 answered", file);
    const long end = std::ftell(file);
    std::string written(static_cast<std::size_t>(end), '\0');
    std::rewind(file);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
    std::fclose(file);
    EXPECT_EQ(Trimmed(Shown(written.substr(0, static_cast<std::size_t>(afterShorter)))),
              "scanning 9600 8N1, station 9 (1 to 247): 0 answered");
    EXPECT_EQ(Trimmed(Shown(written)), "scanned stations 1 to 9: 0 answered");
}

}  // namespace
}  // namespace mbrtu::host
