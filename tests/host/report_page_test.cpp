// The writers for people and spreadsheets: the HTML report page, the wide
// rows, the formula guard of CSV text cells, and how --max-per-request cuts
// an access.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/binding/access_cuts.h"
#include "host/base/errors.h"
#include "host/report/html_report.h"
#include "host/report/output.h"
#include "host/report/spreadsheet_text.h"
#include "host/report/wide_rows.h"
#include "tests/host/scratch_folder.h"

namespace mbrtu::host {
namespace {

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

ReportTag NumericTag(const std::string& name, std::initializer_list<std::optional<double>> values)
{
    ReportTag t;
    t.name = name;
    t.reference = "W:4:0";
    t.type = "u16";
    t.numeric = true;
    for (const auto& v : values) t.AddRound(v);
    return t;
}

TEST(HtmlReport, EscapesEveryTextAndCarriesNoScript)
{
    ReportPage page;
    page.title = "mbrtu-host check";
    page.summary = "1 of 2 answered";
    ReportTag markup;
    markup.name = "<b>bold</b>";
    markup.reference = "W:4:0";
    markup.type = "str:8";
    markup.lastValue = "<script>alert(1)</script>";
    markup.unit = "\"&'";
    markup.description = "\" onmouseover=\"x";
    page.tags.push_back(markup);
    ReportTag failed = NumericTag("<img src=x>", {1.0, std::nullopt});
    failed.lastFailed = true;
    failed.lastFailure = "silent";
    failed.lastCause = "no byte came back <anywhere>";
    page.tags.push_back(failed);
    page.stations.columns = {"<station>"};
    page.stations.rows = {{Cell{"<7>"}}};

    const std::string html = RenderReport(page);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<7>"), std::string::npos);
    EXPECT_EQ(html.find("onmouseover=\"x"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(html.find("&quot;&amp;&#39;"), std::string::npos);
    EXPECT_NE(html.find("no byte came back &lt;anywhere&gt;"), std::string::npos);
    // Nothing from outside: no address to fetch, and a policy that forbids it.
    EXPECT_EQ(html.find("http:"), html.find("http://www.w3.org/2000/svg"));
    EXPECT_EQ(html.find("https:"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

TEST(HtmlReport, OneChartPerNumericTagWithItsRangeAndGaps)
{
    ReportPage page;
    page.tags.push_back(NumericTag("level", {3.0, 7.5, std::nullopt, std::nullopt, 5.0, 4.0}));
    page.tags.push_back(NumericTag("flat", {2.0, 2.0}));
    ReportTag text;
    text.name = "label";
    page.tags.push_back(text);
    const std::string html = RenderReport(page);
    EXPECT_EQ(Count(html, "<svg class=\"trend\""), 2u);
    EXPECT_NE(html.find("min 3 (round 1)"), std::string::npos);
    EXPECT_NE(html.find("max 7.5 (round 2)"), std::string::npos);
    // Two failed rounds: the line is broken in two and each gap is marked.
    EXPECT_EQ(Count(html, "class=\"gap\""), 2u);
    const auto path = html.find("<path class=\"line\" d=\"");
    ASSERT_NE(path, std::string::npos);
    const std::string d = html.substr(path, html.find('"', path + 22) - path);
    EXPECT_EQ(Count(d, "M"), 2u) << d;
    EXPECT_NE(html.find("round 1</text>"), std::string::npos);
    EXPECT_NE(html.find("round 6</text>"), std::string::npos);
}

TEST(HtmlReport, AChartKeepsTheLatestRounds)
{
    ReportTag t;
    for (std::size_t i = 0; i < MaxTrendRounds + 5; ++i) t.AddRound(static_cast<double>(i));
    EXPECT_EQ(t.trend.size(), MaxTrendRounds);
    EXPECT_EQ(t.firstTrendRound, 6);
    EXPECT_EQ(*t.trend.front(), 5.0);
}

TEST(HtmlReport, WrittenWholeOverTheOldPage)
{
    const Folder folder;
    const std::string path = folder.File("report.html");
    ReportPage page;
    page.title = "first";
    WriteReport(path, page);
    page.title = "second";
    WriteReport(path, page);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_NE(text.str().find("<title>second</title>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_THROW(WriteReport(folder.File("no/such/folder.html"), page), HostError);
}

TEST(SpreadsheetText, FormulasOpenAsTextNumbersStayNumbers)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"plain", "plain"},
        {"", ""},
        {"a=b", "a=b"},
    };
    for (const Case& c : cases) EXPECT_EQ(SpreadsheetSafe(c.text), c.written) << c.text;

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Table table;
    table.columns = {"=name", "value", "text"};
    table.rows = {{Cell{"-1"}, Cell{"-1", true}, Cell{"=1+1"}}};
    PrintTable(out, OutputFormat::Csv, table);
    std::rewind(out);
    char written[128] = {};
    const std::size_t size = std::fread(written, 1, sizeof written - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(written, size), "'=name,value,text\n'-1,-1,'=1+1\n");
}

TEST(WideRows, OneRowPerRoundFailuresNamed)
{
    EXPECT_EQ(WideColumns({"flow", "W:4:1"}), (std::vector<std::string>{"time", "round", "flow", "W:4:1", "failed"}));
    const auto row = WideRow(std::chrono::system_clock::time_point{}, 3,
                             {{"flow", std::nullopt}, {"W:4:1", Cell{"7", true}}, {"temp", std::nullopt}});
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0].text, "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(row[1].text, "3");
    EXPECT_EQ(row[2].text, "");
    EXPECT_EQ(row[3].text, "7");
    EXPECT_EQ(row[4].text, "");
    EXPECT_EQ(row[5].text, "flow; temp");
}

TEST(AccessCuts, CallsOfAtMostNElementsStartingWhereTheLastEnded)
{
    const RegAddress words{1, AreaW, KindHoldingRegister, NoBit, 100};
    struct Case {
        const char* name;
        RegAddress address;
        std::size_t elements;
        std::size_t max;
        std::size_t whole;
        bool bits;
        std::vector<std::pair<uint32_t, std::size_t>> cuts;  // offset, count
    };
    const Case cases[] = {
        {"no limit", words, 300, 0, 1, false, {{100, 300}}},
        {"300 in 32s",
         words,
         300,
         32,
         1,
         false,
         {{100, 32}, {132, 32}, {164, 32}, {196, 32}, {228, 32}, {260, 32}, {292, 32}, {324, 32}, {356, 32}, {388, 12}}},
        {"fits", words, 32, 32, 1, false, {{100, 32}}},
        {"f64 values kept whole", words, 12, 6, 4, false, {{100, 4}, {104, 4}, {108, 4}}},
    };
    for (const Case& c : cases) {
        const auto cuts = CutAccess(c.address, c.elements, c.max, c.whole, c.bits);
        ASSERT_EQ(cuts.size(), c.cuts.size()) << c.name;
        std::size_t first = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(cuts[i].address.offset, c.cuts[i].first) << c.name << " cut " << i;
            EXPECT_EQ(cuts[i].count, c.cuts[i].second) << c.name << " cut " << i;
            EXPECT_EQ(cuts[i].first, first) << c.name << " cut " << i;
            first += cuts[i].count;
        }
    }
    // Bits written inside registers run on from the bit into the next register.
    const auto bits = CutAccess(RegAddress{1, AreaW, KindHoldingRegister, 14, 10}, 5, 2, 1, true);
    ASSERT_EQ(bits.size(), 3u);
    EXPECT_EQ(bits[1].address.offset, 11u);
    EXPECT_EQ(bits[1].address.bit, 0);
    EXPECT_EQ(bits[2].address.bit, 2);
    EXPECT_THROW(CutAccess(words, 8, 3, 4, false), HostError);
}

}  // namespace
}  // namespace mbrtu::host
