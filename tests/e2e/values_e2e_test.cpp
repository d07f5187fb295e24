// Value types, byte orders and addresses as people write them, through host,
// driver and simulator: what goes on the wire for each order, what reads
// back, what is refused before anything is sent, and the exit of status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/initial_contents.h"
#include "tests/e2e/csv_rows.h"
#include "tests/support/child_process.h"

namespace mbrtu::e2e {
namespace {

using test::Outcome;

// Handed to test::Run as the limit for one whole host run, so it must stay well above what a run
// spends waiting on a station that never replies, which ReplyTimeoutMs governs.
constexpr int HostTimeLimitMs = 30000;
constexpr const char* ReplyTimeoutMs = "400";

// Takes the first path when it is executable and the fallback otherwise. The fallback is not
// checked here; SetUp does that before anything is started.
const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

// Each test gets a fresh fixture and so a simulator of its own, and registers written by one test
// are not seen by the next. Within a test every Host call is a separate process on the same port,
// so a value written by one call is still there for a later read. That is why the tests can write,
// read back and compare.
class ValuesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(access(SimulatorPath(), X_OK), 0) << "no simulator at " << SimulatorPath();
        sim_ = std::make_unique<test::ChildProcess>();
        // The first line the simulator prints is taken as its port. If Start fails, port_ stays
        // empty and the assertion below ends the test before its body runs.
        if (sim_->Start({SimulatorPath(), "--stations", "1,2"}, false, 5000)) port_ = sim_->FirstLine();
        ASSERT_FALSE(port_.empty()) << "the simulator gave no port";
    }

    Outcome Host(std::vector<std::string> arguments) const
    {
        std::vector<std::string> argv{MBRTU_HOST_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.insert(argv.end(), {"--port", port_, "--timeout", ReplyTimeoutMs});
        bool format = false;
        // Only an argument that is exactly --format counts. Without one, csv is added, which is
        // the form Value and CsvRows expect.
        for (const std::string& a : arguments) format = format || a == "--format";
        if (!format) argv.insert(argv.end(), {"--format", "csv"});
        return test::Run(argv, HostTimeLimitMs);
    }

    // The value column of the one row a read printed.
    static std::string Value(const Outcome& o)
    {
        const CsvRows rows(o.out);
        EXPECT_EQ(rows.size(), 1u) << o.out;
        return rows.Cell(0, "value");
    }

private:
    std::unique_ptr<test::ChildProcess> sim_;
    std::string port_;
};

// A macro rather than a function, so that a failure is reported at the line of the test that used
// it. The host's stderr is added only when the check fails.
#define EXPECT_OK(o) EXPECT_EQ((o).status, 0) << (o).err

TEST_F(ValuesEndToEnd, EveryOrderPutsTheKnownBytesOnTheWireAndReadsThemBack)
{
    struct Case {
        const char* type;
        const char* order;
        const char* value;
        const char* reference;
        const char* sent;  // the function-16 request up to its data
    };
    // ABCD sends the bytes from the highest down. CDAB reverses the registers and keeps the bytes
    // within each, BADC swaps the bytes within each register, and DCBA does both. With 64-bit
    // values all four registers are reversed: 72623859790382856 is 0x0102030405060708, so CDAB
    // sends 07 08 05 06 03 04 01 02. For -2 in BADC only the last register shows the swap, FF FE
    // becoming FE FF.
    const Case cases[] = {
        // 123456.0 as f32 is 0x47F12000; register 300 is 0x012C.
        {"f32", "ABCD", "123456", "W:4:300", "01 10 01 2C 00 02 04 47 F1 20 00"},
        {"f32", "CDAB", "123456", "W:4:300", "01 10 01 2C 00 02 04 20 00 47 F1"},
        {"f32", "BADC", "123456", "W:4:300", "01 10 01 2C 00 02 04 F1 47 00 20"},
        {"f32", "DCBA", "123456", "W:4:300", "01 10 01 2C 00 02 04 00 20 F1 47"},
        // Area D goes through the driver's 32-bit values and lands the same.
        {"f32", "BADC", "123456", "D:4:300", "01 10 01 2C 00 02 04 F1 47 00 20"},
        {"f64", "ABCD", "123456", "W:4:310", "01 10 01 36 00 04 08 40 FE 24 00 00 00 00 00"},
        {"f64", "DCBA", "123456", "W:4:310", "01 10 01 36 00 04 08 00 00 00 00 00 24 FE 40"},
        {"u64", "CDAB", "72623859790382856", "W:4:320", "01 10 01 40 00 04 08 07 08 05 06 03 04 01 02"},
        {"i64", "BADC", "-2", "W:4:320", "01 10 01 40 00 04 08 FF FF FF FF FF FF FE FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.order + " " + c.reference);
        const Outcome written = Host({"write", c.reference, c.value, "--type", c.type, "--order", c.order, "--trace"});
        EXPECT_OK(written);
        // The read below uses the same order as the write, so a mistake made alike in both
        // directions would still read back correctly. Only the bytes on the wire rule that out.
        // The search is for a substring, so the checksum after the data need not be given.
        EXPECT_NE(written.err.find(std::string("tx  ") + c.sent), std::string::npos) << written.err;
        const Outcome read = Host({"read", c.reference, "--type", c.type, "--order", c.order});
        EXPECT_OK(read);
        // Compared as text, so a value in the table must be spelled as the host prints it.
        EXPECT_EQ(Value(read), c.value) << read.out;
    }

    // Strings two characters a register, BCD four digits a register.
    const Outcome text = Host({"write", "W:4:330", "PUMP 3", "--type", "str:4", "--trace"});
    EXPECT_OK(text);
    // Six characters in four registers: the byte count is 8 and the last register is filled with
    // zeros, which the read below must not return.
    EXPECT_NE(text.err.find("tx  01 10 01 4A 00 04 08 50 55 4D 50 20 33 00 00"), std::string::npos) << text.err;
    EXPECT_EQ(Value(Host({"read", "W:4:330", "--type", "str:4"})), "PUMP 3");
    EXPECT_OK(Host({"write", "W:4:340", "1234", "--type", "bcd"}));
    // Reading the register as hex shows one decimal digit in each four bits. Plain binary 1234
    // would show as 0x04D2.
    EXPECT_EQ(Value(Host({"read", "W:4:340", "--type", "hex"})), "0x1234");
    EXPECT_EQ(Value(Host({"read", "W:4:340", "--type", "bcd"})), "1234");
}

TEST_F(ValuesEndToEnd, AllOrdersFindsTheOrderAValueWasKeptIn)
{
    EXPECT_OK(Host({"write", "W:4:350", "123456", "--type", "f32", "--order", "BADC"}));
    const Outcome o = Host({"read", "W:4:350", "--all-orders"});
    EXPECT_OK(o);
    // The columns every command's rows have, then one per order; the value
    // is the one in the order asked for (ABCD by default).
    EXPECT_NE(o.out.find("time,round,station,reference,type,value,failed,failure,ABCD,CDAB,BADC,DCBA\n"), std::string::npos)
        << o.out;
    // The f32 row holds 123456 in the BADC column only.
    const std::size_t row = o.out.find(",1,1,W:4:350,f32,");
    // The match starts at the comma after the time. The split below therefore yields an empty
    // first cell in place of the time, and the cell numbers agree with the header: 5 is value, 8
    // is ABCD, 10 is BADC.
    ASSERT_NE(row, std::string::npos) << o.out;
    const std::string line = o.out.substr(row, o.out.find('\n', row) - row);
    std::vector<std::string> cells;
    // Empty cells are kept, so a blank failure column does not shift the ones after it. The last
    // cell has no comma behind it and ends the loop.
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t comma = line.find(',', at);
        cells.push_back(line.substr(at, comma == std::string::npos ? comma : comma - at));
        at = comma == std::string::npos ? comma : comma + 1;
    }
    ASSERT_EQ(cells.size(), 12u) << line;
    EXPECT_EQ(cells[10], "123456");
    EXPECT_NE(cells[8], "123456");
    EXPECT_EQ(cells[5], cells[8]);  // value: the ABCD reading
    const Outcome json = Host({"read", "W:4:350", "--all-orders", "--type", "f32", "--format", "jsonl"});
    EXPECT_OK(json);
    EXPECT_NE(json.out.find("\"type\": \"f32\", \"value\": "), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"failure\": null, \"ABCD\": "), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"BADC\": 123456, "), std::string::npos) << json.out;
}

TEST_F(ValuesEndToEnd, ValuesOutOfRangeAreRefusedWithNothingSent)
{
    struct Case {
        std::vector<std::string> write;
        const char* message;
    };
    // Most values lie just past a limit: f32 ends near 3.4028e38, 65536 is one more than 16 bits
    // hold, 18446744073709551616 is 2 to the 64th, and four BCD digits end at 9999. In the u64 row
    // the first two values are valid, so one bad value must hold back the whole write.
    const Case cases[] = {
        {{"write", "W:4:360", "3.5e38", "--type", "f32"}, "out of range for f32"},
        {{"write", "D:4:360", "1e39", "--type", "f32", "--order", "CDAB"}, "out of range for f32"},
        {{"write", "W:4:360", "TOO LONG", "--type", "str:2"}, "holds at most 4"},
        {{"write", "W:4:360", "65536"}, "out of range for an unsigned 16-bit number"},
        {{"write", "W:4:360", "1", "2", "18446744073709551616", "--type", "u64"}, "out of range"},
        {{"write", "W:4:360", "10000", "--type", "bcd"}, "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write[2]);
        std::vector<std::string> args = c.write;
        args.push_back("--trace");
        const Outcome o = Host(args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // This proves nothing was sent only because --trace was added above; without it no tx line
        // would be expected anyway.
        EXPECT_EQ(o.err.find("  tx  "), std::string::npos) << o.err;
    }
}

TEST_F(ValuesEndToEnd, ClassicReferencesAndOneBasedNumberingReachTheSameRegister)
{
    // Taken from the simulator's own rule for its starting contents. It holds because nothing in
    // this test writes to the register.
    const std::string expected = std::to_string(sim::InitialHoldingRegister(1, 100));
    struct Case {
        std::vector<std::string> read;
        const char* mapping;  // on stderr, before the command runs; nullptr: none
    };
    // In 40101 the leading 4 selects holding registers and 0101 counts from one, giving register
    // 100, or 0x0064 in the request. The six-digit form works the same way, and --one-based takes
    // one off 101.
    const Case cases[] = {
        {{"read", "40101"}, "40101 is W:4:100 (holding register 100)"},
        {{"read", "400101"}, "400101 is W:4:100 (holding register 100)"},
        {{"read", "W:4:101", "--one-based"}, nullptr},
        {{"read", "W:4:100"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read[1]);
        std::vector<std::string> args = c.read;
        args.push_back("--trace");
        const Outcome o = Host(args);
        EXPECT_OK(o);
        EXPECT_EQ(Value(o), expected) << o.out;
        EXPECT_NE(o.err.find("tx  01 03 00 64 00 01"), std::string::npos) << o.err;
        // A null mapping only skips this check; it does not require stderr to be free of one.
        if (c.mapping != nullptr) EXPECT_NE(o.err.find(c.mapping), std::string::npos) << o.err;
    }

    // parse shows the mapping, and the request the driver builds for it.
    const Outcome parsed = Host({"parse", "30001"});
    EXPECT_OK(parsed);
    EXPECT_NE(parsed.err.find("30001 is W:3:0 (input register 0)"), std::string::npos) << parsed.err;
    EXPECT_NE(parsed.out.find("01 04 00 00 00 01"), std::string::npos) << parsed.out;
    const Outcome coil = Host({"parse", "00001"});
    EXPECT_OK(coil);
    // The leading 0 selects coils, so the request uses function 01, and the number 1 becomes
    // address 0.
    EXPECT_NE(coil.out.find("01 01 00 00 00 01"), std::string::npos) << coil.out;
    const Outcome oneBased = Host({"parse", "W:4:1", "--one-based"});
    EXPECT_OK(oneBased);
    EXPECT_NE(oneBased.out.find("ModBus RTU Slave(All Fuction OneBaseAddress)"), std::string::npos);
    EXPECT_NE(oneBased.out.find("01 03 00 00 00 01"), std::string::npos) << oneBased.out;

    // A near miss is read as it is, with a warning naming the name meant.
    const Outcome nearMiss = Host({"read", "W:4:100", "--model", "Haiwel"});
    EXPECT_OK(nearMiss);
    EXPECT_NE(nearMiss.err.find("recognises \"Haiwell\""), std::string::npos) << nearMiss.err;
}

TEST_F(ValuesEndToEnd, JsonCarriesNumbersBareAndTextQuoted)
{
    EXPECT_OK(Host({"write", "W:4:370", "AB", "--type", "str:1"}));
    EXPECT_OK(Host({"write", "W:4:371", "0x12AB"}));
    // An i64 fills four registers, 372 to 375, so the next value goes to 376.
    EXPECT_OK(Host({"write", "W:4:372", "-5", "--type", "i64"}));
    EXPECT_OK(Host({"write", "W:4:376", "0x0042"}));
    struct Case {
        std::vector<std::string> read;
        const char* json;
    };
    // 0x12AB has digits above 9, so as BCD it comes back as quoted text while the host still exits
    // with 0. The comma after 42 and -5 ends the number, so a longer one such as 420 would not
    // match.
    const Case cases[] = {
        {{"read", "W:4:370", "--type", "str:1"}, "\"value\": \"AB\""},
        {{"read", "W:4:371", "--type", "bcd"}, "\"value\": \"bad BCD 0x12AB\""},
        // A BCD number is a number, its leading zeros dropped.
        {{"read", "W:4:376", "--type", "bcd"}, "\"value\": 42, "},
        {{"read", "W:4:371", "--type", "hex"}, "\"value\": \"0x12AB\""},
        {{"read", "W:4:372", "--type", "i64"}, "\"value\": -5, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read[3]);
        std::vector<std::string> args = c.read;
        args.insert(args.end(), {"--format", "json"});
        const Outcome o = Host(args);
        EXPECT_OK(o);
        EXPECT_NE(o.out.find(c.json), std::string::npos) << o.out;
    }
}

TEST_F(ValuesEndToEnd, StatusExitsOneWhenAStationsBitIsSet)
{
    // The arguments are the first station and how many: 1 2 covers stations 1 and 2, both served,
    // while 2 2 below covers 2 and 3.
    EXPECT_EQ(Host({"status", "1", "2"}).status, 0);
    // Station 3 is not served: its exchange fails and its bit is set.
    const Outcome failed = Host({"status", "2", "2", "--retries", "1"});
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(
        CsvRows(failed.out).Only({"station", "reference", "value", "state"}).find("\n3,W:Lamp:0@3,1,last exchange failed\n"),
        std::string::npos)
        << failed.out;
}

}  // namespace
}  // namespace mbrtu::e2e
