// Text from outside (a device's strings, a tag list's names) through the
// one rule and every writer: no control byte or broken UTF-8 comes out raw,
// no byte is lost after a NUL, and each format shows the same escapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/base/outside_text.h"
#include "host/commands/commands.h"
#include "host/report/html_report.h"
#include "host/report/output.h"
#include "host/tags/tag_file.h"
#include "tests/support/unsafe_text.h"

namespace mbrtu::host {
namespace {

using namespace std::string_literals;

std::string Written(OutputFormat format, const std::vector<std::vector<Cell>>& rows)
{
    std::FILE* out = std::tmpfile();
    Table table;
    table.columns = {"v"};
    table.rows = rows;
    PrintTable(out, format, table);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

// Hostile strings as a device or a tag list may send them, and how the
// table, a CSV field and a JSON string show each.
TEST(OutsideText, EveryFormatShowsTheSameEscapesAndNothingRaw)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string table;
        std::string csv;
        std::string json;
    } const cases[] = {
        {"clear screen", "\x1b[2J", R"(\x1b[2J)", R"(\x1b[2J)", R"("\\x1b[2J")"},
        {"window title", "\x1b]0;title\x07", R"(\x1b]0;title\x07)", R"(\x1b]0;title\x07)", R"("\\x1b]0;title\\x07")"},
        {"OSC 8 link", "\x1b]8;;http://x.example\x1b\\go\x1b]8;;\x1b\\", R"(\x1b]8;;http://x.example\x1b\go\x1b]8;;\x1b\)",
         R"(\x1b]8;;http://x.example\x1b\go\x1b]8;;\x1b\)", R"("\\x1b]8;;http://x.example\\x1b\\go\\x1b]8;;\\x1b\\")"},
        {"C1 byte 0x9B",
         "A\x9b"
         "2J",
         R"(A\x9b2J)", R"(A\x9b2J)", R"("A\\x9b2J")"},
        {"C1 code point U+009B",
         "A\xc2\x9b"
         "2J",
         R"(A\u009b2J)", R"(A\u009b2J)", R"("A\\u009b2J")"},
        {"NUL", "AB\0CD"s, R"(AB\0CD)", R"(AB\0CD)", R"("AB\\0CD")"},
        {"carriage return", "fine\rfake", R"(fine\rfake)", R"(fine\rfake)", R"("fine\\rfake")"},
        {"line feed", "two\nlines", R"(two\nlines)", "\"two\nlines\"", R"("two\nlines")"},
        {"tab", "a\tb", R"(a\tb)", "a\tb", R"("a\u0009b")"},
        {"DEL", "a\x7f", R"(a\x7f)", R"(a\x7f)", R"("a\\x7f")"},
        {"Latin-1, not UTF-8", "caf\xe9", R"(caf\xe9)", R"(caf\xe9)", R"("caf\\xe9")"},
        {"overlong slash", "\xc0\xaf", R"(\xc0\xaf)", R"(\xc0\xaf)", R"("\\xc0\\xaf")"},
        {"overlong in three bytes", "\xe0\x9f\xbf", R"(\xe0\x9f\xbf)", R"(\xe0\x9f\xbf)", R"("\\xe0\\x9f\\xbf")"},
        {"surrogate", "\xed\xa0\x80", R"(\xed\xa0\x80)", R"(\xed\xa0\x80)", R"("\\xed\\xa0\\x80")"},
        {"cut short", "\xe2\x82", R"(\xe2\x82)", R"(\xe2\x82)", R"("\\xe2\\x82")"},
        {"UTF-8 kept",
         "\xc2\xb0"
         "C \xe2\x82\xac \xf0\x9f\x94\xa5",
         "\xc2\xb0"
         "C \xe2\x82\xac \xf0\x9f\x94\xa5",
         "\xc2\xb0"
         "C \xe2\x82\xac \xf0\x9f\x94\xa5",
         "\"\xc2\xb0"
         "C \xe2\x82\xac \xf0\x9f\x94\xa5\""},
        {"markup", "<b>x</b>", "<b>x</b>", "<b>x</b>", R"("<b>x</b>")"},
        {"formula", "=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", R"("=cmd|' /C calc'!A0")"},
        {"quotes and commas", "say \"hi\", then", "say \"hi\", then", R"("say ""hi"", then")", R"("say \"hi\", then")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText(c.bytes), c.table);
        EXPECT_EQ(Written(OutputFormat::Table, {{Cell{c.bytes}}}), "v\n" + c.table + "\n");
        EXPECT_EQ(Written(OutputFormat::Csv, {{Cell{c.bytes}}}), "v\n" + c.csv + "\n");
        EXPECT_EQ(Written(OutputFormat::Jsonl, {{Cell{c.bytes}}}), "{\"v\": " + c.json + "}\n");
        EXPECT_EQ(JsonString(c.bytes), c.json);
        for (const OutputFormat format : {OutputFormat::Table, OutputFormat::Csv, OutputFormat::Json, OutputFormat::Jsonl}) {
            EXPECT_EQ(test::FirstUnsafe(Written(format, {{Cell{c.bytes}}, {Cell{"next"}}})), "") << static_cast<int>(format);
        }
        EXPECT_EQ(test::FirstUnsafe(HtmlEscape(c.bytes)), "");
        EXPECT_EQ(test::FirstUnsafe(ShownLines(c.bytes + "\n")), "");
    }
}

// The page escapes markup after the rule, and a message to standard error
// keeps its own lines while a device's control bytes are escaped.
TEST(OutsideText, ThePageAndMessagesShowTheSameEscapes)
{
    EXPECT_EQ(HtmlEscape("<b>\x1b[2J</b> & \"\x9b\""), R"(&lt;b&gt;\x1b[2J&lt;/b&gt; &amp; &quot;\x9b&quot;)");
    EXPECT_EQ(ShownLines("failed: '\x1b]0;x\x07'\n\tcause: \r"), "failed: '\\x1b]0;x\\x07'\n\tcause: \\r");
}

// A NUL ends no row and glues none: every row after it is written, one record each.
TEST(OutsideText, ANulCutsNoRow)
{
    const std::vector<std::vector<Cell>> rows{{Cell{"ACME\0tail"s}}, {Cell{"second"}}, {Cell{"\r\nthird"}}};
    EXPECT_EQ(Written(OutputFormat::Table, rows), "v\nACME\\0tail\nsecond\n\\r\\nthird\n");
    EXPECT_EQ(Written(OutputFormat::Csv, rows), "v\nACME\\0tail\nsecond\n\"\\r\nthird\"\n");
    EXPECT_EQ(Written(OutputFormat::Json, rows),
              "[{\"v\": \"ACME\\\\0tail\"},\n {\"v\": \"second\"},\n {\"v\": \"\\\\r\\nthird\"}]\n");
}

// A column is as wide as its widest cell as shown: an escaped byte widens it,
// the same in the table written and in its text.
TEST(OutsideText, AColumnFitsItsCellsAsShown)
{
    std::FILE* out = std::tmpfile();
    Table table;
    table.columns = {"name", "value"};
    table.rows = {{Cell{"a\x01\x02"}, Cell{"1"}}, {Cell{"abcdef"}, Cell{"2"}}, {Cell{"b"}, Cell{"3"}}};
    PrintTable(out, OutputFormat::Table, table);
    std::rewind(out);
    std::string written;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) written += static_cast<char>(c);
    std::fclose(out);
    const std::string expected = "name       value\n"
                                 "a\\x01\\x02  1\n"
                                 "abcdef     2\n"
                                 "b          3\n";
    EXPECT_EQ(written, expected);
    EXPECT_EQ(TableText(table), expected);
}

// A refusal quotes what it refuses as the rule shows it: a tag file's header
// field or value, an argument on the command line.
TEST(OutsideText, RefusalsQuoteOutsideTextEscaped)
{
    const auto refusal = [](const std::string& tagFile) {
        try {
            ParseTagList(tagFile, "t.csv");
        } catch (const HostError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    struct Case {
        const char* name;
        std::string tagFile;
        std::string quoted;
    } const cases[] = {
        {"unknown header column", "name,reference,\x1b]0;owned\x07\nt,W:4:0\n", R"('\x1b]0;owned\x07')"},
        {"header column twice", "name,reference,\x9bname\x9b\nt,W:4:0\n", R"('\x9bname\x9b')"},
        {"unknown type",
         "name,reference,type\nt,W:4:0,\xc2\x9b"
         "2J\n",
         R"('\u009b2J')"},
        {"a name twice", "name,reference\n\xe9t\xe9,W:4:0\n\xe9t\xe9,W:4:1\n", R"('\xe9t\xe9')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = refusal(c.tagFile);
        EXPECT_NE(said.find(c.quoted), std::string::npos) << said;
        EXPECT_EQ(test::FirstUnsafe(said), "") << said;
    }
    std::string said;
    EXPECT_EQ(HostMain({"read", "\x1b[2J\x9b"}, &said), static_cast<int>(ExitStatus::BadInput));
    EXPECT_NE(said.find(R"(\x1b[2J\x9b)"), std::string::npos) << said;
    EXPECT_EQ(test::FirstUnsafe(said), "") << said;
}

}  // namespace
}  // namespace mbrtu::host
