// The report room's own judgements: how times are written, what the trace
// file holds, and what a poll counts from the exchanges it saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/base/reference.h"
#include "host/report/output.h"
#include "host/report/poll_statistics.h"
#include "host/report/timestamp.h"
#include "host/report/trace.h"
#include "host/report/reading_cells.h"
#include "host/report/value_rows.h"
#include "modbus/crc.h"

namespace mbrtu::host {
namespace {

// The checksum is taken over the body before anything is appended, then goes on low byte first, as
// Modbus RTU sends it. For 01 03 00 00 00 7D the CRC is 0xEB85, so the frame ends in 85 EB, which
// is what the trace test expects to read back.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes)
{
    const uint16_t crc = ModbusCrc16(std::span<const uint8_t>(bytes));
    bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
    return bytes;
}

// The cases fix two roundings: digits beyond those asked are cut, and times before 1970 count
// backwards from the epoch. One microsecond before it must give 23:59:59.999999 on the last day of
// 1969, so the split into days and seconds has to round down, not towards zero.
TEST(Timestamp, Rfc3339InUtcWithTheDigitsAsked)
{
    using namespace std::chrono;
    struct Case {
        long long micros;  // since 1970
        int digits;
        const char* text;
    } const cases[] = {
        {0, 3, "1970-01-01T00:00:00.000Z"},
        {951'782'400'123'456LL, 6, "2000-02-29T00:00:00.123456Z"},  // a leap day
        {951'782'400'123'999LL, 3, "2000-02-29T00:00:00.123Z"},     // milliseconds cut, not rounded up
        {1'798'761'599'999'999LL, 6, "2026-12-31T23:59:59.999999Z"},
        {-1, 6, "1969-12-31T23:59:59.999999Z"},
    };
    for (const Case& c : cases) {
        // The clock's tick differs between standard libraries, so the microseconds are cast to the
        // clock's own duration before a time point is built from them.
        EXPECT_EQ(Rfc3339(system_clock::time_point(duration_cast<system_clock::duration>(microseconds(c.micros))), c.digits),
                  c.text);
    }
}

// No call here passes a request or attempt number. The trace has to work them out from BeginAccess
// and from the order of what was sent and received, so the order of the calls below is itself the
// test's input.
TEST(TraceFile, EachFrameNamesItsAccessRequestAndAttempt)
{
    const std::string path = testing::TempDir() + "report_test_trace.jsonl";
    // The first request asks for 0x7D (125) registers from 0, and the second goes on from register
    // 0x7D with 16 more: two different frames that belong to one access.
    const auto first = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x7D});
    const auto second = WithCrc({0x01, 0x03, 0x00, 0x7D, 0x00, 0x10});
    const auto firstReply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x01});  // shortened: only the verdict matters
    const auto secondReply = WithCrc({0x01, 0x03, 0x02, 0x00, 0x02});
    {
        // The record is declared before the trace that listens to it, so the trace is destroyed
        // first. Both are gone when this scope ends, before the file is opened for reading.
        ExchangeRecord record;
        Trace trace(record, false, stderr, path);
        record.Listen(&trace);
        // The count of bytes that went out is passed apart from the frame's size, so a short write
        // can be played: 4 of the 8 bytes gives the verdict "sent only 4 of 8 bytes".
        const auto send = [&](const std::vector<uint8_t>& frame, std::size_t sent) {
            record.Sent(frame.data(), static_cast<int>(frame.size()), static_cast<int>(sent));
        };
        // The expected length is the caller's to choose. A reply as long as expected with a
        // correct CRC is "good", although these carry one register where 125 or 16 were asked for;
        // an empty reply against 7 expected bytes is a time-out.
        const auto receive = [&](const std::vector<uint8_t>& reply, std::size_t expected) {
            record.Received(reply.data(), static_cast<int>(reply.size()), static_cast<int>(expected));
        };
        // One access of two requests, the second retried after a silence and
        // stale bytes; then a new access that starts over.
        record.BeginAccess();
        // A new frame after a good reply becomes request 2, attempt 1. The same frame sent again
        // after the silence stays request 2 and becomes attempt 2. After the second BeginAccess
        // the numbers are access 2, request 1, attempt 1.
        send(first, first.size());
        receive(firstReply, firstReply.size());
        send(second, second.size());
        receive({}, secondReply.size());
        record.Discarded(3);
        send(second, second.size());
        receive(secondReply, secondReply.size());
        record.BeginAccess();
        send(first, 4);
    }
    // These are fragments, one for each line in order, since the time and the gaps vary from run
    // to run. Each runs up to the closing brace, so a key added at the end of a line breaks the
    // match. The line for discarded bytes has a count and no station, access, request or attempt.
    const char* expected[] = {
        R"("gap_ms": null, "dir": "tx", "bytes": "01 03 00 00 00 7D 85 EB", "verdict": "sent", "station": 1, "access": 1, "request": 1, "attempt": 1})",
        R"("dir": "rx", "bytes": "01 03 02 00 01 79 84", "verdict": "good", "station": 1, "access": 1, "request": 1, "attempt": 1})",
        R"("verdict": "sent", "station": 1, "access": 1, "request": 2, "attempt": 1})",
        R"("verdict": "timed out, no reply", "station": 1, "access": 1, "request": 2, "attempt": 1})",
        R"("dir": "line", "bytes": "", "verdict": "stale bytes discarded", "count": 3})",
        R"("verdict": "sent", "station": 1, "access": 1, "request": 2, "attempt": 2})",
        R"("verdict": "good", "station": 1, "access": 1, "request": 2, "attempt": 2})",
        R"("verdict": "sent only 4 of 8 bytes", "station": 1, "access": 2, "request": 1, "attempt": 1})",
    };
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // This has to stop the test on a mismatch, because the loop below indexes the expected
    // fragments by line number.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_NE(lines[k].find(expected[k]), std::string::npos) << lines[k];
        // Every line after the first carries a gap in ms: a number, not null.
        const std::size_t gap = lines[k].find("\"gap_ms\": ") + 10;
        // The offset of 10 is the length of the quoted key with its colon and space, so this looks
        // at the first character of the value. A digit there rules out null as well as a minus
        // sign.
        if (k > 0) EXPECT_TRUE(gap < lines[k].size() && lines[k][gap] >= '0' && lines[k][gap] <= '9') << lines[k];
    }
    std::remove(path.c_str());
}

// The refusal has to come from the constructor, as a HostError with the Setup status, and its
// message must hold both the option and the path so the user can see which argument to change.
TEST(TraceFile, AFileThatCannotBeCreatedIsRefusedByName)
{
    try {
        const ExchangeRecord record;
        Trace trace(record, false, stderr, "/nonexistent-folder/trace.jsonl");
        FAIL() << "no refusal";
    } catch (const HostError& e) {
        EXPECT_EQ(e.status(), ExitStatus::Setup);
        EXPECT_NE(std::string(e.what()).find("--trace-file /nonexistent-folder/trace.jsonl"), std::string::npos);
    }
}

// The answered flag is set for each outcome, Silent included, so the outcome alone tells them
// apart. The response time is the difference of the two times: sent at 10 and received at 20 is 10
// ms, not 20.
Exchange Answered(ExchangeOutcome outcome, double sentMs, double receivedMs, uint8_t code = 0)
{
    Exchange e;
    e.answered = true;
    e.outcome = outcome;
    e.sentAtMs = sentMs;
    e.receivedAtMs = receivedMs;
    e.exceptionCode = code;
    return e;
}

TEST(PollStatistics, LossIsCountedByExchangeAndFailuresByClass)
{
    // Two references on station 1, one on station 2.
    PollStatistics s({"W:4:0", "W:4:5", "W:4:0@2"}, {1, 1, 2});
    const Exchange good = Answered(ExchangeOutcome::Good, 0, 4);
    const Exchange slow = Answered(ExchangeOutcome::Good, 10, 20);
    const Exchange crc = Answered(ExchangeOutcome::BadCrc, 0, 3);
    const Exchange silent = Answered(ExchangeOutcome::Silent, 0, 100);
    const Exchange refused = Answered(ExchangeOutcome::Exception, 0, 2, 0x02);

    // The exchanges of one read are passed together in the order they happened, with the read's
    // own result beside them. A retry therefore adds an exchange but not a read: bad CRC, then
    // good, is one read, no failure, two exchanges and one lost.
    const std::vector<Exchange> retried{crc, good};
    s.Read(0, retried, true);  // one of two exchanges lost, the read good
    s.Read(1, std::vector{slow}, true);
    s.Read(1, std::vector{refused}, false);
    s.Read(2, std::vector{silent}, false);
    s.Skipped(2);

    const ReadCounts& first = s.OfReference(0);
    EXPECT_EQ(first.reads, 1);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(first.exchanges.exchanges, 2);
    EXPECT_EQ(first.exchanges.lost, 1);
    EXPECT_EQ(first.exchanges.Of(ExchangeOutcome::BadCrc), 1);

    // A station's counts are the sums over its references. Reads are 1 + 2 = 3 and exchanges 2 + 1
    // + 1 = 4. Two are lost, the bad CRC and the exception: an exception reply counts as lost
    // although the station did answer.
    const ReadCounts station1 = s.OfStation(1);
    EXPECT_EQ(station1.reads, 3);
    EXPECT_EQ(station1.failed, 1);
    EXPECT_EQ(station1.exchanges.exchanges, 4);
    EXPECT_EQ(station1.exchanges.lost, 2);
    EXPECT_EQ(station1.exchanges.exceptions.at(0x02), 1);
    // Response times of good replies only: 4 and 10 ms.
    EXPECT_EQ(station1.exchanges.timed, 2);
    // The bad CRC took 3 ms and the exception 2 ms. If either were timed, the minimum would drop
    // below 4 and the mean would no longer be 14 / 2 = 7.
    EXPECT_DOUBLE_EQ(station1.exchanges.minMs, 4);
    EXPECT_DOUBLE_EQ(station1.exchanges.maxMs, 10);
    EXPECT_DOUBLE_EQ(station1.exchanges.sumMs / station1.exchanges.timed, 7);

    // The silent exchange lasted 100 ms, yet nothing is timed: waiting for a reply that never came
    // is not a response time.
    const ReadCounts station2 = s.OfStation(2);
    EXPECT_EQ(station2.skipped, 1);
    EXPECT_EQ(station2.exchanges.Of(ExchangeOutcome::Silent), 1);
    EXPECT_EQ(station2.exchanges.timed, 0);

    // The narrow table for a terminal names the classes seen in one cell.
    const Table compact = s.AsTable(PollStatistics::Columns::Compact);
    ASSERT_EQ(compact.rows.size(), 5u);  // three references, two stations
    // The column is found by its heading, so the check does not depend on where the table puts it.
    // The rows do have a fixed order: references first, then stations, which puts station 1 at
    // index 3.
    const auto failures = std::find(compact.columns.begin(), compact.columns.end(), "failures") - compact.columns.begin();
    EXPECT_EQ(compact.rows[3][failures].text, "bad-crc 1, exception 02x1");  // station 1
    EXPECT_EQ(compact.rows[4][failures].text, "silent 1");                   // station 2

    // The last exchange names the class of a failed read: silence followed by an exception is the
    // exception, a bad CRC followed by silence is the silence. A read with no exchanges at all is
    // "refused".
    EXPECT_EQ(ReadFailureClass(std::vector{silent, refused}), "exception 02");
    EXPECT_EQ(ReadFailureClass(std::vector{crc, silent}), "silent");
    EXPECT_EQ(ReadFailureClass({}), "refused");

    // A read a stop cut off: the attempt that ended before the stop is
    // counted, the one it cut off is neither lost nor a class, and no read
    // or failure is counted.
    Exchange cutOff = silent;
    // The copy keeps its Silent outcome, so the stopped flag has to win over the outcome, both in
    // the counts and in the class.
    cutOff.stopped = true;
    PollStatistics stopped({"W:4:0"}, {1});
    stopped.Stopped(0, std::vector{crc, cutOff});
    EXPECT_EQ(stopped.OfReference(0).reads, 0);
    EXPECT_EQ(stopped.OfReference(0).failed, 0);
    EXPECT_EQ(stopped.OfReference(0).exchanges.exchanges, 1);
    EXPECT_EQ(stopped.OfReference(0).exchanges.lost, 1);
    EXPECT_EQ(stopped.OfReference(0).exchanges.Of(ExchangeOutcome::Silent), 0);
    EXPECT_EQ(ReadFailureClass(std::vector{crc, cutOff}), "stopped");
}

// Writes the rows to a temporary file and returns its content, since the writer takes a C stream.
// The rewind is needed between writing and reading on one stream, and the character is kept as an
// int so that EOF differs from a byte of 0xFF.
std::string Written(OutputFormat format, const std::vector<std::vector<Cell>>& rows, const Reference& reference)
{
    std::FILE* out = std::tmpfile();
    WriteValueRows(out, format, rows, reference, true);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

// A read's rows are the one model: the person's table shows their reference,
// value and bit; csv carries every column.
TEST(ValueRows, TheTableIsAViewOfTheRows)
{
    const Reference reference = ParseReference("W:4:0.3");
    Layout layout;
    layout.bitColumn = true;
    // A moment at the epoch makes the time cell a fixed text, and the 1 fills the round column.
    const ReadMoment moment{std::chrono::system_clock::time_point{}, 1, std::nullopt};
    // Bit 3 of 0x0008 is set and bit 3 of 0x0001 is clear, hence bits 1 and 0. The second
    // element's reference moves on by one register and keeps the bit: W:4:0.3 becomes W:4:1.3.
    const auto rows = ReadRows(ElementsReading(layout, reference, 7, {0x0008, 0x0001}, moment), ValueRowColumns(true));
    EXPECT_EQ(Written(OutputFormat::Table, rows, reference), "reference  value  bit 3\n"
                                                             "W:4:0.3    8      1\n"
                                                             "W:4:1.3    1      0\n");
    EXPECT_EQ(Written(OutputFormat::Csv, rows, reference), "time,round,station,reference,type,value,failed,failure,bit\n"
                                                           "1970-01-01T00:00:00.000Z,1,7,W:4:0.3,u16,8,false,,1\n"
                                                           "1970-01-01T00:00:00.000Z,1,7,W:4:1.3,u16,1,false,,0\n");
}

// A tag read as a reading: its layout as a tag list binds it, its values
// as shown.
Reading TagReading(const std::string& name, const std::string& reference, ValueType type, std::vector<uint16_t> elements,
                   std::optional<double> scale, const std::string& unit, std::optional<std::string> failure = {})
{
    LayoutChoices choices;
    choices.type = type;
    // Set for each type, but it matters for the text case, whose four characters fill two
    // registers.
    choices.stringRegisters = 2;
    Reading reading;
    // The parsed reference comes first because the area, the address and the layout below are all
    // taken from it. An area of X is read as coils, any other as holding registers.
    reading.name = name;
    reading.reference = ParseReference(reference);
    const bool bits = reading.reference.area == 'X';
    const RegAddress address{1, static_cast<uint8_t>(reading.reference.area), bits ? KindCoil : KindHoldingRegister,
                             reading.reference.bit.value_or(static_cast<uint8_t>(NoBit)), 0};
    reading.layout = ChooseLayout(choices, reading.reference, address, Family::Generic, false);
    reading.station = 1;
    reading.moment = ReadMoment{std::chrono::system_clock::time_point{}, 1, failure};
    // A failed reading keeps its layout, and so its type, but gets no values even when elements
    // were passed. Decoding must also come before the elements are moved into the reading below.
    if (!failure) reading.values = DecodeValues(reading.layout, elements);
    for (TypedValue& value : reading.values) value = scale ? Scaled(value, *scale) : value;
    reading.elements = std::move(elements);
    reading.unit = unit;
    return reading;
}

// An unknown column gives a text that no expectation holds, so a renamed column fails the
// comparison instead of indexing past the end of the row.
std::string CellOf(const std::vector<std::string>& columns, const std::vector<Cell>& row, const std::string& column)
{
    const auto at = std::find(columns.begin(), columns.end(), column);
    return at == columns.end() ? "(no column)" : row[static_cast<std::size_t>(at - columns.begin())].text;
}

// A tag's rows put each cell under its own column: a tag with no bit asked
// for has an empty bit cell, and its name and unit stay where they belong.
TEST(ReadingCells, EveryTagRowHasEveryColumnUnderItsName)
{
    const Reading readings[] = {
        TagReading("level", "W:4:20.3", ValueType::Default, {0x0008}, {}, "m"),
        TagReading("pressure", "W:4:21", ValueType::Default, {1234}, 0.1, "bar"),
        TagReading("lamp", "X:0:5", ValueType::Default, {1}, {}, ""),
        TagReading("gone", "W:4:22", ValueType::Default, {0}, {}, "l", "silent"),
    };
    const char* expected[][6] = {
        // name, value, bit, unit, failed, type
        {"level", "8", "1", "m", "false", "u16"},
        {"pressure", "123.4", "", "bar", "false", "u16"},
        {"lamp", "1", "", "", "false", "bit"},
        {"gone", "", "", "l", "true", "u16"},
    };
    const std::vector<std::string> columns = TagRowColumns(true);
    for (std::size_t k = 0; k < std::size(readings); ++k) {
        SCOPED_TRACE(readings[k].name);
        const auto rows = ReadRows(readings[k], columns);
        // The failed tag has no values and must still give one row; otherwise it would vanish from
        // the output. The JSON part below also takes the front row of each reading and relies on
        // this check.
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), columns.size());
        EXPECT_EQ(CellOf(columns, rows[0], "name"), expected[k][0]);
        EXPECT_EQ(CellOf(columns, rows[0], "value"), expected[k][1]);
        EXPECT_EQ(CellOf(columns, rows[0], "bit"), expected[k][2]);
        EXPECT_EQ(CellOf(columns, rows[0], "unit"), expected[k][3]);
        EXPECT_EQ(CellOf(columns, rows[0], "failed"), expected[k][4]);
        EXPECT_EQ(CellOf(columns, rows[0], "type"), expected[k][5]);
    }
    // In JSON the missing bit is null, and the row of the tag after a bit keeps its name.
    std::FILE* out = std::tmpfile();
    RowWriter writer(out, OutputFormat::Jsonl, columns);
    for (const Reading& reading : readings) writer.Row(ReadRows(reading, columns).front());
    writer.Finish();
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
    std::fclose(out);
    // The fragment runs from value to unit without a break, so it fixes the order of the keys as
    // well as their content, and shows 123.4 written as a bare number beside a null bit.
    EXPECT_NE(text.find(R"("value": 123.4, "failed": false, "failure": null, "bit": null, "name": "pressure", "unit": "bar"})"),
              std::string::npos)
        << text;
}

// One reading on one row, as check's rows and the tables people read take
// it: every value in one cell, a number only where it is one value.
TEST(ReadingCells, AWholeReadingOnOneRow)
{
    // The cause column is not part of a reading. It is here to show that a caller can add a cell
    // of its own with Set and have In place it among the others in the order of this list.
    const std::vector<std::string> columns{"name", "reference", "type", "value", "unit", "failed", "cause"};
    struct Case {
        const char* name;
        Reading reading;
        const char* value;
        bool number;
        const char* type;
        const char* withUnit;
    };
    // As signed 16-bit numbers the registers are 1, -1 and 3, because 0xFFFF is -1. Scaled by 2
    // they read "2 -2 6".
    Reading several = TagReading("three", "W:4:0", ValueType::I16, {1, 0xFFFF, 3}, 2, "V");
    // Text takes the high byte of each register first: 0x5055 is "PU" and 0x4D50 is "MP". The
    // failed reading shows two edges: its empty value cell is still marked as a number, and its
    // unit is still written after a space, giving " l".
    const Case cases[] = {
        {"one number", TagReading("t", "W:4:330", ValueType::Default, {1234}, 0.1, "degC"), "123.4", true, "u16", "123.4 degC"},
        {"several values", several, "2 -2 6", false, "i16", "2 -2 6 V"},
        {"text", TagReading("label", "W:4:340", ValueType::Str, {0x5055, 0x4D50}, {}, ""), "PUMP", false, "str", "PUMP"},
        {"hex", TagReading("h", "W:4:7", ValueType::Hex, {0x0032}, {}, ""), "0x0032", false, "hex", "0x0032"},
        {"bit", TagReading("coil", "X:0:5", ValueType::Default, {1}, {}, ""), "1", true, "bit", "1"},
        {"failed", TagReading("gone", "W:4:0", ValueType::Default, {0}, {}, "l", "silent"), "", true, "u16", " l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Cell> row = ReadingCells(c.reading).Set("cause", Cell{"why"}).In(columns);
        ASSERT_EQ(row.size(), columns.size());
        EXPECT_EQ(row[0].text, c.reading.name);
        EXPECT_EQ(row[1].text, c.reading.reference.text);
        EXPECT_EQ(row[2].text, c.type);
        EXPECT_EQ(row[3].text, c.value);
        EXPECT_EQ(row[3].number, c.number);
        EXPECT_EQ(row[4].text, c.reading.unit);
        EXPECT_EQ(row[5].text, c.reading.moment.failure ? "true" : "false");
        EXPECT_EQ(row[6].text, "why");
        EXPECT_EQ(ValuesWithUnit(c.reading.values, c.reading.unit), c.withUnit);
    }
}

// Text that would break a row: csv quotes it (a quote doubled), and JSON
// has no word for NaN or infinity, so a value that is one is null.
TEST(RowWriter, CsvQuotesWhatWouldSplitAFieldAndJsonHasNoBareNaN)
{
    // Finish comes before the rewind so that the whole output is in the file when it is read back.
    // The expected texts show that csv starts with a heading line and JSON lines do not.
    const auto written = [](OutputFormat format, const std::vector<Cell>& row) {
        std::FILE* out = std::tmpfile();
        RowWriter writer(out, format, {"a", "b"});
        writer.Row(row);
        writer.Finish();
        std::rewind(out);
        std::string text;
        for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
        std::fclose(out);
        return text;
    };
    // The flag on a cell marks it as a number, and that decides the JSON form: nan with the flag
    // becomes null, nan without it stays the quoted text "nan". In csv a cell holding one quote
    // becomes four, the doubled quote inside an enclosing pair, while an empty cell is left
    // unquoted.
    struct Case {
        OutputFormat format;
        std::vector<Cell> row;
        const char* text;
    } const cases[] = {
        {OutputFormat::Csv, {Cell{"say \"hi\""}, Cell{"1"}}, "a,b\n\"say \"\"hi\"\"\",1\n"},
        {OutputFormat::Csv, {Cell{"\""}, Cell{"x,y"}}, "a,b\n\"\"\"\",\"x,y\"\n"},
        {OutputFormat::Csv, {Cell{"two\nlines"}, Cell{""}}, "a,b\n\"two\nlines\",\n"},
        {OutputFormat::Jsonl, {Cell{"nan", true}, Cell{"inf", true}}, "{\"a\": null, \"b\": null}\n"},
        {OutputFormat::Jsonl, {Cell{"-inf", true}, Cell{"1.5", true}}, "{\"a\": null, \"b\": 1.5}\n"},
        {OutputFormat::Jsonl, {Cell{"nan"}, Cell{"say \"hi\""}}, "{\"a\": \"nan\", \"b\": \"say \\\"hi\\\"\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(written(c.format, c.row), c.text);
    }
}

}  // namespace
}  // namespace mbrtu::host
