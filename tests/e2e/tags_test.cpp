// Tag lists against the simulator: a meter's mixed map read right, failures
// with their causes, bad lists refused with nothing sent, wide rows and the
// output file read back with python3's csv module, and requests no longer
// than --max-per-request.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/initial_contents.h"
#include "tests/e2e/host_launch.h"
#include "tests/e2e/scratch_files.h"
#include "tests/support/child_process.h"
#include "tests/support/unsafe_text.h"

namespace mbrtu::e2e {
namespace {

using test::Outcome;

constexpr int TimeLimitMs = 60000;
constexpr const char* ReplyTimeoutMs = "200";
constexpr const char* Python = "/usr/bin/python3";

const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

// The simulator (stations 1 and 2) with its log in a file, and the host pointed at it.
class Line {
public:
    // extra: more simulator options, e.g. a register map that ends early.
    explicit Line(const Scratch& scratch, const std::string& extra = "") : log_(scratch.File("sim.log"))
    {
        const std::string command = "exec " + std::string(SimulatorPath()) + " --log --stations 1,2 " + extra + " 2>" + log_;
        sim_ = std::make_unique<test::ChildProcess>();
        if (sim_->Start({"/bin/sh", "-c", command}, false, 5000)) port_ = sim_->FirstLine();
    }
    bool Ready() const { return !port_.empty(); }
    // The requests the simulator received.
    std::size_t Requests() const
    {
        std::size_t n = 0;
        for (const std::string& line : Lines(ReadFile(log_))) n += line.find("(request ") != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> Arguments(const std::vector<std::string>& arguments) const
    {
        return HostArgv(launch_, port_, arguments);
    }
    Outcome Host(const std::vector<std::string>& arguments) const { return RunHost(launch_, port_, arguments); }

private:
    const HostLaunch launch_{{"--timeout", ReplyTimeoutMs, "--retries", "1"}, false, TimeLimitMs};
    std::string log_;
    std::unique_ptr<test::ChildProcess> sim_;
    std::string port_;
};

// Prints the rows of a CSV file through python3's csv module: the header
// joined by '|', then each row's cells for the given columns.
std::vector<std::string> CsvRows(const std::string& path, const std::string& columns)
{
    const char* reader = R"(
import csv, sys
with open(sys.argv[1], newline='') as f:
    rows = list(csv.reader(f))
print('|'.join(rows[0]))
header, wanted = rows[0], sys.argv[2].split(',')
for row in rows[1:]:
    assert len(row) == len(header), row
    print('|'.join(row[header.index(c)] for c in wanted))
)";
    const Outcome parsed = test::Run({Python, "-c", reader, path, columns}, TimeLimitMs);
    EXPECT_EQ(parsed.status, 0) << parsed.err << ReadFile(path);
    return Lines(parsed.out);
}

class Tags : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(SimulatorPath(), X_OK) != 0) GTEST_SKIP() << "no simulator";
        if (access(Python, X_OK) != 0) GTEST_SKIP() << "no python3 for the parsers";
    }
    std::string TagFile(const std::string& text)
    {
        const std::string path = scratch_.File("tags" + std::to_string(++files_) + ".csv");
        WriteFile(path, text);
        return path;
    }
    Scratch scratch_{"mbrtu-tags"};
    int files_ = 0;
};

#define ASSERT_READY(line) ASSERT_TRUE((line).Ready()) << "the simulator gave no port"

// 123456.0 as f32 is 0x47F12000; the registers as a peer writes them, raw.
struct Raw {
    const char* reference;
    std::vector<std::string> words;
};
const Raw MeterMap[] = {
    {"W:4:300", {"0x2000", "0x47F1"}},  // f32 CDAB
    {"W:4:302", {"0xF147", "0x0020"}},  // f32 BADC
    {"W:4:310", {"0xFFFB"}},            // i16 -5
    {"W:4:320", {"0x0001", "0x0002"}},  // u32 ABCD 65538
    {"W:4:330", {"1234"}},              // u16 scaled by 0.1
    {"W:4:340", {"0x5055", "0x4D50"}},  // str:2 "PUMP"
};

void WriteRaw(const Line& line)
{
    for (const Raw& raw : MeterMap) {
        std::vector<std::string> arguments{"write", std::string(raw.reference) + "@2"};
        arguments.insert(arguments.end(), raw.words.begin(), raw.words.end());
        const Outcome o = line.Host(arguments);
        ASSERT_EQ(o.status, 0) << raw.reference << ": " << o.err;
    }
}

TEST_F(Tags, AMixedMapIsReadRightByCheckAndByTypedReferences)
{
    Line line(scratch_);
    ASSERT_READY(line);
    WriteRaw(line);
    const std::string tags = TagFile("# a meter\n"
                                     "name,reference,type,order,scale,unit\n"
                                     "flow,W:4:300@2,f32,CDAB,,m3/h\n"
                                     "level,W:4:302@2,f32,BADC,,\n"
                                     "offset,W:4:310@2,i16,,,\n"
                                     "energy,W:4:320@2,u32,,,kWh\n"
                                     "temperature,W:4:330@2,,,0.1,degC\n"
                                     "label,W:4:340@2,str:2,,,\n"
                                     "coil,X:0:5@2,,,,\n");
    const std::string coil = sim::InitialCoil(2, 5) ? "1" : "0";
    const Outcome check = line.Host({"check", "--tags", tags, "--format", "csv"});
    EXPECT_EQ(check.status, 0) << check.err;
    const std::string rows = scratch_.File("check.csv");
    WriteFile(rows, check.out);
    EXPECT_EQ(CsvRows(rows, "name,type,value,unit,failed"),
              (std::vector<std::string>{"name|reference|type|value|unit|failed|cause", "flow|f32|123456|m3/h|false",
                                        "level|f32|123456||false", "offset|i16|-5||false", "energy|u32|65538|kWh|false",
                                        "temperature|u16|123.4|degC|false", "label|str|PUMP||false",
                                        "coil|bit|" + coil + "||false"}));

    // The same map on the command line, each reference with its own type and order.
    const Outcome poll = line.Host({"poll", "W:4:300@2/f32/CDAB", "W:4:302@2/f32/BADC", "W:4:310@2/i16", "W:4:320@2/u32",
                                    "W:4:340@2/str:2", "--times", "1", "--format", "csv"});
    EXPECT_EQ(poll.status, 0) << poll.err;
    WriteFile(rows, poll.out);
    EXPECT_EQ(CsvRows(rows, "reference,type,value"),
              (std::vector<std::string>{"time|round|station|reference|type|value|failed|failure", "W:4:300@2|f32|123456",
                                        "W:4:302@2|f32|123456", "W:4:310@2|i16|-5", "W:4:320@2|u32|65538",
                                        "W:4:340@2|str|PUMP"}));
    // A combination that cannot be served is refused with the reason.
    const Outcome refused = line.Host({"read", "X:0:5@2/f32"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("single bits"), std::string::npos) << refused.err;
}

TEST_F(Tags, ATagOnAnAbsentStationFailsWithItsCause)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string tags = TagFile("name,reference,type,order\nhere,W:4:0@1,,\ngone,W:4:0@9,,\nalso gone,W:4:1@9,,\n");
    const Outcome table = line.Host({"check", "--tags", tags});
    EXPECT_EQ(table.status, 1) << table.err;
    EXPECT_NE(table.out.find("gone       W:4:0@9    FAILED: silent\n    cause: no byte came back"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("check: 1 of 3 tags answered"), std::string::npos) << table.out;

    const Outcome rows = line.Host({"check", "--tags", tags, "--format", "csv"});
    EXPECT_EQ(rows.status, 1);
    const std::string path = scratch_.File("rows.csv");
    WriteFile(path, rows.out);
    const auto parsed = CsvRows(path, "name,value,failed,cause");
    ASSERT_EQ(parsed.size(), 4u) << rows.out;
    EXPECT_EQ(parsed[1], "here|" + std::to_string(sim::InitialHoldingRegister(1, 0)) + "|false|");
    EXPECT_EQ(parsed[2].rfind("gone||true|no byte came back", 0), 0u) << parsed[2];
    // The station gave no byte: its next tag is still asked, once.
    EXPECT_EQ(parsed[3].rfind("also gone||true|no byte came back", 0), 0u) << parsed[3];
}

TEST_F(Tags, ATagOutsideTheMapDoesNotHideTheStationsOtherTags)
{
    // A device silent outside its first 100 registers, as many are instead
    // of refusing: its first tag gets no answer, the ones after it do.
    Line line(scratch_, "--map-size 100");
    ASSERT_READY(line);
    const std::string tags = TagFile("name,reference,type,order\nunmapped,W:4:200@1,,\nmapped,W:4:5@1,,\n"
                                     "next,W:4:0@2,,\n");
    const Outcome rows = line.Host({"check", "--tags", tags, "--format", "csv", "--timeout", "200"});
    EXPECT_EQ(rows.status, 1) << rows.err;
    const std::string path = scratch_.File("rows.csv");
    WriteFile(path, rows.out);
    const auto parsed = CsvRows(path, "name,value,failed");
    ASSERT_EQ(parsed.size(), 4u) << rows.out;
    EXPECT_EQ(parsed[1], "unmapped||true");
    EXPECT_EQ(parsed[2], "mapped|" + std::to_string(sim::InitialHoldingRegister(1, 5)) + "|false");
    EXPECT_EQ(parsed[3], "next|" + std::to_string(sim::InitialHoldingRegister(2, 0)) + "|false");
}

TEST_F(Tags, ABadTagFileIsRefusedAtItsLineAndColumnWithNothingSent)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string header = "name,reference,type,order\n";
    struct Case {
        std::string text;
        const char* where;
    };
    const Case cases[] = {
        {header + "a,W:4:0,,\nb,W:4:1,f33,\n", "line 3, column 3 (type)"},
        {header + "a,W:4:0,f32,ACBD\n", "line 2, column 4 (order)"},
        {header + "# comment\na,W:4,,\n", "line 3, column 2 (reference)"},
        {header + "a,X:0:1,f32,\n", "line 2, column 3 (type)"},
        {header + "a,W:4:0,,\na,W:4:1,,\n", "line 3, column 1 (name)"},
        {header + "a,W:Q:0,,\n", "line 2, column 2 (reference)"},
        // Runs the driver would refuse to send.
        {header + "a,W:4:0,,\nb,W:4:65536,,\n", "line 3, column 2 (reference)"},
        {header + "a,W:4:65535,u32,\n", "line 2, column 2 (reference)"},
    };
    for (const Case& c : cases) {
        const std::string tags = TagFile(c.text);
        for (const char* command : {"check", "poll", "read"}) {
            std::vector<std::string> arguments{command, "--tags", tags};
            if (std::string(command) == "poll") arguments.insert(arguments.end(), {"--times", "1"});
            // The last case needs a family that does not know the name.
            if (c.text.find("W:Q:") != std::string::npos) arguments.insert(arguments.end(), {"--model", "Haiwell"});
            const Outcome o = line.Host(arguments);
            EXPECT_EQ(o.status, 2) << command << " " << c.where << ": " << o.err;
            EXPECT_NE(o.err.find(tags + " " + c.where + ": "), std::string::npos) << command << ": " << o.err;
            EXPECT_EQ(o.err.find(tags, o.err.find(tags) + 1), std::string::npos) << "the place named twice: " << o.err;
        }
    }
    EXPECT_EQ(line.Requests(), 0u);
}

// Tag names and units as a tag list may hold them (a C1 character, a raw
// 0x9B, Latin-1 bytes, a formula, quotes and commas, markup): every output
// of read, check and poll shows them escaped alike, and python's strict
// json and csv readers take every document.
TEST_F(Tags, HostileNamesAndUnitsAreShownEscapedInEveryOutput)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string tags = TagFile("name,reference,type,order,scale,unit,description\n"
                                     "\xc2\x9b"
                                     "clear\x9b,W:4:0@1,,,,\xb0"
                                     "C,<b>bold</b>\n"
                                     "\"=cmd|' /C calc'!A0, \"\"q\"\"\",W:4:1@1,,,,\"\xe9,\",x\n");
    const std::string first = R"(\u009bclear\x9b|\xb0C;)";
    const std::string second = R"(=cmd|' /C calc'!A0, "q"|\xe9,;)";
    const char* reader = R"(
import csv, io, json, sys
form, text = sys.argv[1], open(sys.argv[2], encoding='utf-8', errors='strict').read()
rows = (list(csv.DictReader(io.StringIO(text, newline=''))) if form == 'csv' else
        json.loads(text) if form == 'json' else [json.loads(l) for l in text.splitlines()])
print(''.join(r['name'] + '|' + r['unit'] + ';' for r in rows))
)";
    for (const char* format : {"csv", "json", "jsonl"}) {
        for (const char* command : {"read", "check"}) {
            SCOPED_TRACE(std::string(command) + " " + format);
            const Outcome o = line.Host({command, "--tags", tags, "--format", format});
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(test::FirstUnsafe(o.out), "") << o.out;
            const std::string path = scratch_.File("rows." + std::string(format));
            WriteFile(path, o.out);
            const Outcome parsed = test::Run({Python, "-c", reader, format, path}, TimeLimitMs);
            ASSERT_EQ(parsed.status, 0) << parsed.err << o.out;
            // A csv name a spreadsheet would take for a formula gets its apostrophe.
            EXPECT_EQ(parsed.out, first + (std::string(format) == "csv" ? "'" : "") + second + "\n");
        }
    }
    const std::string page = scratch_.File("tags.html");
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"check", "--tags", tags},
             {"read", "--tags", tags},
             {"poll", "--tags", tags, "--times", "2", "--interval", "0", "--report", page},
             {"poll", "--tags", tags, "--times", "2", "--interval", "0", "--format", "csv", "--wide"}}) {
        SCOPED_TRACE(arguments[0] + " " + arguments.back());
        const Outcome o = line.Host(arguments);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(test::FirstUnsafe(o.out), "") << o.out;
        EXPECT_EQ(test::FirstUnsafe(o.err), "") << o.err;
        EXPECT_NE(o.out.find(R"(\u009bclear\x9b)"), std::string::npos) << o.out;
    }
    const std::string html = ReadFile(page);
    EXPECT_EQ(test::FirstUnsafe(html), "");
    EXPECT_NE(html.find(R"(\u009bclear\x9b)"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST_F(Tags, WideRowsOneARoundWithFailuresNamed)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string tags = TagFile("name,reference,type,order\nfirst,W:4:0@1,,\n\"=cmd\",W:4:0@9,,\nsecond,W:4:1@2,,\n");
    const Outcome o = line.Host({"poll", "--tags", tags, "--format", "csv", "--wide", "--times", "3", "--interval", "0"});
    EXPECT_EQ(o.status, 1) << o.err;
    const std::string path = scratch_.File("wide.csv");
    WriteFile(path, o.out);
    const std::string first = std::to_string(sim::InitialHoldingRegister(1, 0));
    const std::string second = std::to_string(sim::InitialHoldingRegister(2, 1));
    // A name a spreadsheet would take for a formula opens as text.
    EXPECT_EQ(CsvRows(path, "round,first,'=cmd,second,failed"),
              (std::vector<std::string>{"time|round|first|'=cmd|second|failed", "1|" + first + "||" + second + "|'=cmd",
                                        "2|" + first + "||" + second + "|'=cmd", "3|" + first + "||" + second + "|'=cmd"}));
    // Without a tag list the columns are the references, a value each.
    const Outcome plain = line.Host({"poll", "W:4:0@1", "2", "--format", "csv", "--wide", "--times", "1"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(Lines(plain.out).front(), "time,round,W:4:0@1,W:4:1@1,failed");
}

TEST_F(Tags, EveryRowOfAPollHasEveryColumnUnderItsName)
{
    Line line(scratch_);
    ASSERT_READY(line);
    // Register 9362 of station 2 holds 0: a str:1 tag there reads as an empty string.
    static_assert(sim::InitialHoldingRegister(2, 9362) == 0);
    const std::string tags = TagFile("name,reference,type,order,scale,unit\n"
                                     "level,W:4:20.3@1,,,,m\n"
                                     "after,W:4:21@1,,,0.5,l\n"
                                     "blank,W:4:9362@2,str:1,,,\n");
    const std::string bit = std::to_string((sim::InitialHoldingRegister(1, 20) >> 3) & 1);
    static_assert(sim::InitialHoldingRegister(1, 21) == 148);  // "after" shows 74.0
    // A tag without a bit has an empty bit cell: its name and unit stay in their columns.
    const Outcome rows = line.Host({"poll", "--tags", tags, "--format", "csv", "--times", "1"});
    EXPECT_EQ(rows.status, 0) << rows.err;
    const std::string path = scratch_.File("rows.csv");
    WriteFile(path, rows.out);
    EXPECT_EQ(CsvRows(path, "name,value,bit,unit"),
              (std::vector<std::string>{"time|round|station|reference|type|value|failed|failure|bit|name|unit",
                                        "level|" + bit + "|" + bit + "|m", "after|74.0||l", "blank|||"}));
    // An empty string is a value read, not a failure.
    const Outcome wide = line.Host({"poll", "--tags", tags, "--format", "csv", "--wide", "--times", "1"});
    EXPECT_EQ(wide.status, 0) << wide.err;
    WriteFile(path, wide.out);
    EXPECT_EQ(CsvRows(path, "level,blank,failed"),
              (std::vector<std::string>{"time|round|level|after|blank|failed", bit + "||"}));
}

// A tag on a bit of a register shows that bit, typed bit; a scaled value is
// shown to the decimals its scale gives (or the tag's own), the same number
// in the table, csv and json of check, read --tags and poll; a scale that
// leaves no number to show fails the tag with its cause.
TEST_F(Tags, ABitTagIsABitAndAScaledValueHasItsScalesDecimals)
{
    Line line(scratch_);
    ASSERT_READY(line);
    ASSERT_EQ(line.Host({"write", "W:4:400@1", "785"}).status, 0);
    constexpr uint16_t Level = sim::InitialHoldingRegister(1, 20);
    static_assert(Level > 1, "the register differs from its bit");
    const std::string bit = std::to_string((Level >> 3) & 1);
    static_assert(sim::InitialHoldingRegister(1, 21) == 148);
    const std::string header = "name,reference,type,order,scale,decimals,unit\n";
    const std::string good = header + "level,W:4:20.3@1,,,,,\n"
                                      "temp,W:4:400@1,,,0.01,,C\n"
                                      "half,W:4:21@1,,,0.5,,l\n"
                                      "fine,W:4:400@1,,,0.01,3,\n";
    // Out of range both as the tag whose read brings its neighbours' values and as one of those.
    const std::string tags =
        TagFile(header + "big,W:4:21@1,,,1e308,,\n" + good.substr(header.size()) + "bigger,W:4:21@1,,,-1e308,,\n");

    const Outcome table = line.Host({"check", "--tags", tags});
    EXPECT_EQ(table.status, 1) << table.err;
    for (const std::string& row : {"level   W:4:20.3@1  " + bit + "\n", std::string("temp    W:4:400@1   7.85 C\n"),
                                   std::string("half    W:4:21@1    74.0 l\n"), std::string("fine    W:4:400@1   7.850\n"),
                                   std::string("big     W:4:21@1    FAILED: out of range\n"
                                               "    cause: the scaled value is out of range\n"),
                                   std::string("bigger  W:4:21@1    FAILED: out of range\n")}) {
        EXPECT_NE(table.out.find(row), std::string::npos) << row << table.out;
    }

    const std::string path = scratch_.File("rows.csv");
    const Outcome csv = line.Host({"check", "--tags", tags, "--format", "csv"});
    EXPECT_EQ(csv.status, 1) << csv.err;
    WriteFile(path, csv.out);
    EXPECT_EQ(CsvRows(path, "name,type,value,failed,cause"),
              (std::vector<std::string>{"name|reference|type|value|unit|failed|cause",
                                        "big|u16||true|the scaled value is out of range", "level|bit|" + bit + "|false|",
                                        "temp|u16|7.85|false|", "half|u16|74.0|false|", "fine|u16|7.850|false|",
                                        "bigger|u16||true|the scaled value is out of range"}));

    // Each tag read alone, the same.
    const std::vector<std::string> joined = CsvRows(path, "name,type,value,failed,cause");
    const Outcome alone = line.Host({"check", "--tags", tags, "--format", "csv", "--per-reference"});
    EXPECT_EQ(alone.status, 1) << alone.err;
    WriteFile(path, alone.out);
    EXPECT_EQ(CsvRows(path, "name,type,value,failed,cause"), joined);

    // JSON carries the same numbers, as numbers with their decimals.
    const Outcome json = line.Host({"check", "--tags", tags, "--format", "json"});
    EXPECT_EQ(json.status, 1) << json.err;
    for (const char* field : {"\"type\": \"bit\", \"value\": ", "\"value\": 7.85,", "\"value\": 74.0,", "\"value\": 7.850,",
                              "\"value\": null, \"unit\": \"\", \"failed\": true"}) {
        EXPECT_NE(json.out.find(field), std::string::npos) << field << json.out;
    }
    WriteFile(path, json.out);
    const char* reader = R"(
import json, sys
print(' '.join(r['name'] + '=' + json.dumps(r['value']) for r in json.load(open(sys.argv[1]))))
)";
    const Outcome parsed = test::Run({Python, "-c", reader, path}, TimeLimitMs);
    EXPECT_EQ(parsed.out, "big=null level=" + bit + " temp=7.85 half=74.0 fine=7.85 bigger=null\n") << parsed.err;

    const Outcome wide = line.Host({"poll", "--tags", tags, "--format", "csv", "--wide", "--times", "1"});
    EXPECT_EQ(wide.status, 1) << wide.err;
    WriteFile(path, wide.out);
    EXPECT_EQ(CsvRows(path, "big,level,temp,half,fine,bigger,failed"),
              (std::vector<std::string>{"time|round|big|level|temp|half|fine|bigger|failed",
                                        "|" + bit + "|7.85|74.0|7.850||big; bigger"}));
    // The poll's own lines.
    const Outcome lines = line.Host({"poll", "--tags", tags, "--times", "1"});
    EXPECT_EQ(lines.status, 1) << lines.err;
    for (const std::string& shown : {"  level  " + bit + "  [", std::string("  temp  7.85 C  ["),
                                     std::string("  half  74.0 l  ["), std::string("  big  FAILED: out of range  [")}) {
        EXPECT_NE(lines.out.find(shown), std::string::npos) << shown << lines.out;
    }

    const Outcome read = line.Host({"read", "--tags", TagFile(good), "--format", "csv"});
    EXPECT_EQ(read.status, 0) << read.err;
    WriteFile(path, read.out);
    EXPECT_EQ(CsvRows(path, "name,type,value"),
              (std::vector<std::string>{"time|round|station|reference|type|value|failed|failure|bit|name|unit",
                                        "level|bit|" + bit, "temp|u16|7.85", "half|u16|74.0", "fine|u16|7.850"}));
    // Out of range, read --tags fails as a read does.
    const Outcome failed = line.Host({"read", "--tags", tags});
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("tag 'big': read of W:4:21@1 failed: the scaled value is out of range"), std::string::npos)
        << failed.err;
    // Without a tag list, the register is the value and its bit beside it.
    const Outcome plain = line.Host({"read", "W:4:20.3@1"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("W:4:20.3@1  " + std::to_string(Level) + "    " + bit), std::string::npos) << plain.out;
}

// A command-level --order is for the list's numbers: a string tag beside
// them is read as it is, not refused.
TEST_F(Tags, AStringTagTakesACommandLevelOrder)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string tags = TagFile("name,reference,type,order\nlabel,W:4:340@1,str:2,\nlevel,W:4:10@1,u32,\n");
    const Outcome check = line.Host({"check", "--tags", tags, "--order", "CDAB"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("check: 2 of 2 tags answered"), std::string::npos) << check.out << check.err;
}

// read --tags --format json stops at a tag that fails: what was read is one
// JSON document on standard output, the failure on standard error.
TEST_F(Tags, AFailedTagLeavesReadsJsonWhole)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string tags = TagFile("name,reference,type,order\nfirst,W:4:0@1,,\nabsent,W:4:0@99,,\n");
    const Outcome read = line.Host({"read", "--tags", tags, "--format", "json", "--retries", "1", "--timeout", "100"});
    EXPECT_EQ(read.status, 1) << read.err;
    EXPECT_NE(read.err.find("tag 'absent': "), std::string::npos) << read.err;
    const std::string path = scratch_.File("read.json");
    WriteFile(path, read.out);
    const char* reader = R"(
import json, sys
print(' '.join(r['name'] for r in json.load(open(sys.argv[1]))))
)";
    const Outcome parsed = test::Run({Python, "-c", reader, path}, TimeLimitMs);
    EXPECT_EQ(parsed.out, "first\n") << parsed.err << read.out;
}

TEST_F(Tags, OutputKeepsEveryFinishedRoundAfterAKill)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string tags = TagFile("name,reference,type,order\nfirst,W:4:0@1,,\nsecond,W:4:1@2,,\n");
    const std::string out = scratch_.File("day.csv");
    for (int run = 0; run < 2; ++run) {
        test::ChildProcess poll;
        // The first line on stdout is the first round's.
        ASSERT_TRUE(poll.Start(line.Arguments({"poll", "--tags", tags, "--wide", "--output", out, "--interval", "20"})));
        // Killed once three more rounds are in the file, whatever the pace.
        const std::size_t before = Lines(ReadFile(out)).size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Lines(ReadFile(out)).size() < before + 3 + (run == 0 ? 1 : 0) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        poll.Stop(SIGKILL);
    }
    const auto rows = CsvRows(out, "round,first,second,failed");
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows.front(), "time|round|first|second|failed");
    // Two runs, one header: each run's rounds count from 1, every row whole.
    int restarts = 0;
    int last = 0;
    const std::string values = "|" + std::to_string(sim::InitialHoldingRegister(1, 0)) + "|" +
                               std::to_string(sim::InitialHoldingRegister(2, 1)) + "|";
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const int round = std::stoi(rows[k]);
        EXPECT_EQ(rows[k], std::to_string(round) + values);
        if (round == 1) ++restarts;
        if (round != 1) EXPECT_EQ(round, last + 1);
        last = round;
    }
    EXPECT_EQ(restarts, 2);
}

// A poll stopped in the middle of a round: the wide row of that round has no
// value for a tag it never reached, not the round before's.
TEST_F(Tags, AStoppedRoundsWideRowHoldsOnlyWhatItRead)
{
    Line line(scratch_, "--fault silent:3");
    ASSERT_READY(line);
    const std::string out = scratch_.File("stopped.csv");
    test::ChildProcess poll;
    // The third request, the second round's first, waits for no answer until
    // stopped: its time-out comes after the line's own. Neither that read nor
    // the one the stop kept from being asked is a failure.
    std::vector<std::string> argv =
        line.Arguments({"poll", "W:4:0@1", "W:4:1@1", "--wide", "--output", out, "--interval", "0", "--per-reference"});
    argv.insert(argv.end(), {"--timeout", "60000"});
    ASSERT_TRUE(poll.Start(argv, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const int status = poll.Stop(SIGINT);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130) << poll.Errors();
    const std::string first = std::to_string(sim::InitialHoldingRegister(1, 0));
    const std::string second = std::to_string(sim::InitialHoldingRegister(1, 1));
    EXPECT_EQ(CsvRows(out, "round,W:4:0@1,W:4:1@1,failed"),
              (std::vector<std::string>{"time|round|W:4:0@1|W:4:1@1|failed", "1|" + first + "|" + second + "|", "2|||"}))
        << poll.Errors();
}

// A page that can no longer be replaced is output lost, as rows are: the poll
// ends with its closing count, says why once, and exits 4.
TEST_F(Tags, AReportPageThatCannotBeRewrittenIsLostOutput)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string page = scratch_.File("page.html");
    test::ChildProcess poll;
    ASSERT_TRUE(poll.Start(line.Arguments({"poll", "W:4:0", "--report", page, "--times", "10", "--interval", "100"}), true));
    // The first page is there before the first round; a folder in its place
    // takes no page renamed over it.
    ASSERT_TRUE(std::filesystem::remove(page));
    std::filesystem::create_directory(page);
    WriteFile(page + "/keep", "");
    const int status = poll.WaitForExit(20000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 4) << poll.Errors();
    EXPECT_NE(poll.Errors().find(", ended: its output could not be written"), std::string::npos) << poll.Errors();
    const std::string said = "--report " + page + ": cannot be written";
    const std::size_t first = poll.Errors().find(said);
    EXPECT_NE(first, std::string::npos) << poll.Errors();
    EXPECT_EQ(poll.Errors().find(said, first + 1), std::string::npos) << poll.Errors();
}

TEST_F(Tags, NoRequestLongerThanMaxPerRequest)
{
    Line line(scratch_);
    ASSERT_READY(line);
    const std::string trace = scratch_.File("trace.jsonl");
    std::vector<std::string> write{"write", "W:4:1000@1"};
    for (int k = 0; k < 100; ++k) write.push_back(std::to_string(k * 3));
    const std::string writeTrace = scratch_.File("write.jsonl");
    write.insert(write.end(), {"--max-per-request", "32", "--trace-file", writeTrace});
    const Outcome w = line.Host(write);
    ASSERT_EQ(w.status, 0) << w.err;
    const Outcome r = line.Host({"read", "W:4:1000@1", "300", "--max-per-request", "32", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_NE(lines[100].find(",W:4:1099@1,u16,297,"), std::string::npos) << lines[100];
    EXPECT_NE(lines[101].find(",W:4:1100@1,u16," + std::to_string(sim::InitialHoldingRegister(1, 1100)) + ","),
              std::string::npos);

    // Every request's quantity, from the host's trace file of the write and a read.
    const Outcome traced = line.Host({"read", "W:4:0@1", "300", "--max-per-request", "32", "--trace-file", trace});
    ASSERT_EQ(traced.status, 0) << traced.err;
    const char* quantities = R"(
import json, sys
for line in open(sys.argv[1]):
    frame = json.loads(line)
    if frame['dir'] != 'tx': continue
    b = [int(x, 16) for x in frame['bytes'].split()]
    print(b[1], b[4] << 8 | b[5])
)";
    const Outcome q = test::Run({Python, "-c", quantities, trace}, TimeLimitMs);
    ASSERT_EQ(q.status, 0) << q.err;
    const auto sent = Lines(q.out);
    ASSERT_EQ(sent.size(), 10u) << q.out;  // the read: nine of 32 and one of 12
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(sent[k], "3 32");
    EXPECT_EQ(sent[9], "3 12");
    const Outcome writes = test::Run({Python, "-c", quantities, writeTrace}, TimeLimitMs);
    EXPECT_EQ(Lines(writes.out), (std::vector<std::string>{"16 32", "16 32", "16 32", "16 4"})) << writes.err;

    // A typed reference on write too; an f64 keeps its four registers in one call.
    const Outcome typed = line.Host({"write", "W:4:2000@1/f64/DCBA", "1.5", "-2.25", "--max-per-request", "6"});
    EXPECT_EQ(typed.status, 0) << typed.err;
    const Outcome back = line.Host({"read", "W:4:2000@1", "2", "--type", "f64", "--order", "DCBA"});
    EXPECT_NE(back.out.find("W:4:2000@1  1.5\nW:4:2004@1  -2.25"), std::string::npos) << back.out;
}

}  // namespace
}  // namespace mbrtu::e2e

namespace mbrtu::e2e {
namespace {

// 40 u16, 30 u32, 20 coils and 10 input registers over 3 stations, and a
// meter's mixed map: the fewest requests, each tag as a read of it alone.
TEST_F(Tags, ATagListIsReadInBlocksAsEachTagAlone)
{
    Line line(scratch_, "--stations 1,2,3");
    ASSERT_READY(line);
    WriteRaw(line);
    std::string list = "name,reference,type,order,scale\n";
    for (int k = 0; k < 40; ++k) list += "a" + std::to_string(k) + ",W:4:" + std::to_string(k) + "@1,u16,,\n";
    for (int k = 0; k < 30; ++k) list += "b" + std::to_string(k) + ",W:4:" + std::to_string(100 + 2 * k) + "@2,u32,,\n";
    for (int k = 0; k < 20; ++k) list += "c" + std::to_string(k) + ",X:0:" + std::to_string(k) + "@3,,,\n";
    for (int k = 0; k < 10; ++k) list += "d" + std::to_string(k) + ",W:3:" + std::to_string(k) + "@3,,,\n";
    // The meter's values on station 2, a bit inside a register among them.
    list += "f1,W:4:300@2,f32,CDAB,\nf2,W:4:302@2,f32,BADC,\ni16,W:4:310@2,i16,,\nu32,W:4:320@2,u32,ABCD,\n"
            "scaled,W:4:330@2,u16,,0.1\nname,W:4:340@2,str:2,,\nbit,W:4:310.3@2,,,\n";
    const std::string tags = TagFile(list);
    const std::size_t before = line.Requests();
    const Outcome joined = line.Host({"poll", "--tags", tags, "--times", "3", "--interval", "0", "--format", "csv"});
    ASSERT_EQ(joined.status, 0) << joined.err;
    // Station 1's registers, station 2's (the u32s and the meter's, within 10
    // of each other), station 3's coils and its input registers.
    EXPECT_EQ(line.Requests() - before, 3u * 5u);
    const std::size_t perBefore = line.Requests();
    const Outcome alone =
        line.Host({"poll", "--tags", tags, "--times", "3", "--interval", "0", "--format", "csv", "--per-reference"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(line.Requests() - perBefore, 3u * 107u);
    const std::string a = scratch_.File("joined.csv"), b = scratch_.File("alone.csv");
    WriteFile(a, joined.out);
    WriteFile(b, alone.out);
    const auto rows = CsvRows(a, "round,name,type,value,bit,failed");
    EXPECT_EQ(rows, CsvRows(b, "round,name,type,value,bit,failed"));
    ASSERT_EQ(rows.size(), 1u + 3u * 107u);
    EXPECT_EQ(rows[107 - 6], "1|f1|f32|123456||false");
    EXPECT_EQ(rows[107 - 2], "1|scaled|u16|123.4||false");
    EXPECT_EQ(rows[107 - 1], "1|name|str|PUMP||false");
    // The bit tag is bit 3 of 65531 (0xFFFB).
    EXPECT_EQ(rows[107], "1|bit|bit|1|1|false");
}

// A device silent from register 100 on: the block reaching it is split once,
// and only the tag in the hole fails.
TEST_F(Tags, ARefusedBlockIsSplitOnceAndOnlyItsHoleFails)
{
    Line line(scratch_, "--map-size 100");
    ASSERT_READY(line);
    const std::string tags =
        TagFile("name,reference,type,order\nh0,W:4:95@1,,\nh1,W:4:97@1,u32,\nhole,W:4:100@1,,\nother,W:4:0@2,,\n");
    const std::size_t before = line.Requests();
    const Outcome o = line.Host({"poll", "--tags", tags, "--times", "4", "--interval", "0", "--format", "csv", "--trace"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("block h0..hole (3 tags, 6 elements from 95) silent: split by halving"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("read from now on as h0..h1, hole"), std::string::npos) << o.err;
    const std::string path = scratch_.File("rows.csv");
    WriteFile(path, o.out);
    const auto rows = CsvRows(path, "round,name,failed");
    for (int round = 2; round <= 4; ++round) {
        const std::string r = std::to_string(round) + "|";
        const std::size_t at = 1 + 4 * static_cast<std::size_t>(round - 1);
        EXPECT_EQ(rows[at], r + "h0|false");
        EXPECT_EQ(rows[at + 1], r + "h1|false");
        EXPECT_EQ(rows[at + 2], r + "hole|true");
        EXPECT_EQ(rows[at + 3], r + "other|false");
    }
    // The first round: the block, its first tag alone, the halving (h0, then
    // h1..hole, h1 and hole) and station 2's tag; then three requests a round.
    EXPECT_EQ(line.Requests() - before, 7u + 3u * 3u) << o.err;
}

}  // namespace
}  // namespace mbrtu::e2e
