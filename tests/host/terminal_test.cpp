// The terminal: a progress line written over itself, and the view redrawn in
// place cut to the terminal's width.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/report/terminal.h"

namespace mbrtu::host {
namespace {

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

// The view redrawn in place cuts what does not fit, and shows where.
TEST(LiveView, ALineCutToTheTerminalsWidthEndsWithAMark)
{
    struct Case {
        std::string line;
        std::size_t width;
        std::string shown;
    } const cases[] = {
        {"W:4:0  1 2 3", 79, "W:4:0  1 2 3"},
        {std::string(79, 'x'), 79, std::string(79, 'x')},
        {std::string(80, 'x'), 79, std::string(78, 'x') + CutMark},
        {"reference  station  reads  failed", 20, std::string("reference  station  ").substr(0, 19) + CutMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FitToWidth(c.line, c.width), c.shown);
        EXPECT_LE(FitToWidth(c.line, c.width).size(), c.width);
    }
}

}  // namespace
}  // namespace mbrtu::host
