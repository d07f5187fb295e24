// The host's own frames against mbrtu-sim and against Debian's pymodbus:
// ident with each object and "more follows", the fallback to the server ID
// report, raw with each reply form and verdict, diag's echo and counters,
// scan --ident, and raw input that is refused with nothing sent. Records are
// read back with python3's own csv and json modules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/e2e/host_launch.h"
#include "tests/e2e/scratch_files.h"
#include "tests/support/child_process.h"
#include "tests/support/reference_crc.h"
#include "tests/support/unsafe_text.h"

namespace mbrtu::e2e {
namespace {

using test::Outcome;
using Fields = std::map<std::string, std::string>;

constexpr int TimeLimitMs = 60000;
constexpr const char* ReplyTimeoutMs = "200";
constexpr const char* Python = "/usr/bin/python3";
constexpr int PeerSeconds = 60;

const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

// Hex bytes as the host shows them, with the CRC of those bytes after them.
std::string Framed(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 3)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
    const uint16_t crc = test::ReferenceCrc16(bytes);
    char tail[8];
    std::snprintf(tail, sizeof tail, " %02X %02X", crc & 0xFF, crc >> 8);
    return hex + tail;
}

// The same with its last byte inverted, as the simulator's bad-crc fault sends it.
std::string BadLastByte(const std::string& hex)
{
    char last[4];
    std::snprintf(last, sizeof last, "%02X", 0xFF ^ std::stoi(hex.substr(hex.size() - 2), nullptr, 16));
    return hex.substr(0, hex.size() - 2) + last;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Reads one record (a JSON object, one JSON line, or CSV field,value rows) or
// rows (a JSON array, JSON lines, CSV with a header) with python's parsers and
// prints every field as name=value, JSON null as <null>, a newline in a value
// as <LF>, rows apart by a line "--".
constexpr const char* RecordReader = R"(
import csv, io, json, sys
form, text = sys.argv[1], open(sys.argv[2]).read()
def strict(name): raise ValueError('not JSON: ' + name)
def shown(v): return '<null>' if v is None else 'true' if v is True else 'false' if v is False else str(v).replace('\n', '<LF>')
if form == 'csv':
    rows = list(csv.reader(io.StringIO(text, newline='')))
    if rows and rows[0] == ['field', 'value']:
        objects = [{r[0]: r[1] for r in rows[1:]}]
    else:
        objects = [dict(zip(rows[0], r)) for r in rows[1:]]
elif form == 'json':
    parsed = json.loads(text, parse_constant=strict)
    objects = parsed if isinstance(parsed, list) else [parsed]
else:
    objects = [json.loads(line, parse_constant=strict) for line in text.splitlines()]
for k, o in enumerate(objects):
    if k: print('--')
    for name, value in o.items(): print(name + '=' + shown(value))
)";

// The records of one output, each as its fields.
std::vector<Fields> Records(Scratch& scratch, const std::string& format, const std::string& output)
{
    const std::string path = scratch.File("out." + format);
    std::ofstream(path) << output;
    const Outcome parsed = test::Run({Python, "-c", RecordReader, format, path}, TimeLimitMs);
    EXPECT_EQ(parsed.status, 0) << parsed.err << output;
    std::vector<Fields> records(1);
    std::istringstream in(parsed.out);
    for (std::string line; std::getline(in, line);) {
        if (line == "--") {
            records.emplace_back();
            continue;
        }
        const std::size_t equals = line.find('=');
        records.back()[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return records;
}

// A peer on its own line, its log (--log for the simulator) in a file, and
// the host pointed at it.
class Peer {
public:
    Peer(Scratch& scratch, std::vector<std::string> argv) : log_(scratch.File("peer.log"))
    {
        std::string command = "exec";
        for (const std::string& a : argv) command += " '" + a + "'";
        command += " 2>" + log_;
        process_ = std::make_unique<test::ChildProcess>();
        if (process_->Start({"/bin/sh", "-c", command}, false, 10000)) port_ = process_->FirstLine();
    }
    static Peer Sim(Scratch& scratch, std::vector<std::string> arguments)
    {
        // The lifetime only guards against a simulator left behind: it outlasts
        // ctest's limit for one test (240 s), which valgrind's pace may need.
        std::vector<std::string> argv{SimulatorPath(), "--log", "--seconds", "300"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Peer(scratch, argv);
    }

    bool Ready() const { return !port_.empty(); }
    const std::string& Port() const { return port_; }
    std::string Log() const { return ReadFile(log_); }

    // The reply time-out first, so that a test's own --timeout wins.
    Outcome Host(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"--timeout", ReplyTimeoutMs});
        return RunHost({{}, false, TimeLimitMs}, port_, arguments);
    }

private:
    std::string log_;
    std::unique_ptr<test::ChildProcess> process_;
    std::string port_;
};

class OwnFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(SimulatorPath(), X_OK) != 0) GTEST_SKIP() << "no simulator";
        if (access(Python, X_OK) != 0) GTEST_SKIP() << "no python3 for the parsers";
    }
    Scratch scratch_{"mbrtu-frames"};
};

#define ASSERT_READY(peer) ASSERT_TRUE((peer).Ready()) << "the peer gave no port: " << (peer).Log()

const std::string LongUrl(200, 'u');
const std::string LongName(200, 'n');

TEST_F(OwnFrames, IdentReadsEveryObjectFollowingMoreFollows)
{
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        std::string url, product;
        std::size_t requests;  // of function 43 the station saw
    } const cases[] = {
        {"all in one reply each", {}, "http://acme.example", "Pump", 3},
        {"one object a reply", {"--identity-chunk", "1"}, "http://acme.example", "Pump", 8},
        {"objects too long for one reply", {}, LongUrl, LongName, 4},
        {"over tcp", {"--tcp", "0", "--identity-chunk", "2"}, "http://acme.example", "Pump", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> sim{"--identity",        "ACME,X-100,1.2," + c.url + "," + c.product + ",P100",
                                     "--identity-object", "6=station four",
                                     "--identity-object", "0x80=serial 42"};
        sim.insert(sim.end(), c.sim.begin(), c.sim.end());
        const Peer peer = Peer::Sim(scratch_, sim);
        ASSERT_READY(peer);
        for (const char* format : {"json", "jsonl", "csv"}) {
            const Outcome o = peer.Host({"ident", "--format", format});
            ASSERT_EQ(o.status, 0) << o.err;
            const std::vector<Fields> records = Records(scratch_, format, o.out);
            ASSERT_EQ(records.size(), 1u);
            const Fields expected{{"station", "1"},
                                  {"function", "43"},
                                  {"conformity", "0x83"},
                                  {"vendor", "ACME"},
                                  {"product_code", "X-100"},
                                  {"revision", "1.2"},
                                  {"vendor_url", c.url},
                                  {"product_name", c.product},
                                  {"model_name", "P100"},
                                  {"user_application_name", "station four"},
                                  {"object_0x80", "serial 42"}};
            for (const auto& [field, value] : expected) EXPECT_EQ(records[0].at(field), value) << format << " " << field;
        }
        EXPECT_EQ(Count(peer.Log(), " rx 01 2B 0E"), 3 * c.requests) << peer.Log();
    }
}

TEST_F(OwnFrames, IdentTableNamesTheObjectsAndLeavesOutWhatTheStationLacks)
{
    const Peer peer = Peer::Sim(scratch_, {"--identity", "ACME,X-100,1.2"});
    ASSERT_READY(peer);
    const Outcome o = peer.Host({"ident"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("conformity 0x81 (basic, individual access)"), std::string::npos) << o.out;
    for (const char* line : {"0x00    vendor name   ACME", "0x01    product code  X-100", "0x02    revision      1.2"}) {
        EXPECT_NE(o.out.find(line), std::string::npos) << o.out;
    }
    // A basic station is not asked for the regular objects.
    EXPECT_EQ(Count(peer.Log(), " rx 01 2B 0E 02"), 0u) << peer.Log();
    const Outcome json = peer.Host({"ident", "--format", "json"});
    const std::vector<Fields> records = Records(scratch_, "json", json.out);
    EXPECT_EQ(records[0].at("vendor_url"), "<null>");
    EXPECT_EQ(records[0].at("objects_hex"), "0x00=41 43 4D 45 0x01=58 2D 31 30 30 0x02=31 2E 32");
}

TEST_F(OwnFrames, IdentFallsBackToTheServerIdAndAnAbsentStationFails)
{
    const Peer peer = Peer::Sim(scratch_, {"--stations", "1,2"});
    ASSERT_READY(peer);
    const Outcome table = peer.Host({"ident", "--station", "2"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("station 2 does not serve function 43 (read device identification): exception 0x01 illegal "
                             "function"),
              std::string::npos)
        << table.out;
    EXPECT_EQ(table.err.find("failed"), std::string::npos) << table.err;
    for (const char* format : {"json", "csv"}) {
        const Outcome o = peer.Host({"ident", "--station", "2", "--format", format});
        ASSERT_EQ(o.status, 0) << o.err;
        const Fields r = Records(scratch_, format, o.out).at(0);
        EXPECT_EQ(r.at("function"), "17");
        EXPECT_EQ(r.at("server_id"), "02");
        EXPECT_EQ(r.at("run_indicator"), "on");
        EXPECT_EQ(r.at("text"), "mbrtu-sim");
        EXPECT_EQ(r.at("hex"), "02 FF 6D 62 72 74 75 2D 73 69 6D");
    }

    const Outcome absent = peer.Host({"ident", "--station", "9", "--retries", "2"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("ident of station 9 failed: timed out, no reply"), std::string::npos) << absent.err;
    EXPECT_NE(absent.err.find("nor to a plain read of holding register 0"), std::string::npos) << absent.err;
    EXPECT_NE(absent.err.find("\n  cause: no byte came back"), std::string::npos) << absent.err;
    // Each attempt once; after the silence function 17, then one plain read that finds nothing either.
    EXPECT_EQ(Count(peer.Log(), "rx 09 2B 0E 01 00"), 2u) << peer.Log();
    EXPECT_EQ(Count(peer.Log(), "rx 09 11"), 2u) << peer.Log();
    EXPECT_EQ(Count(peer.Log(), "rx 09 03 00 00 00 01"), 1u) << peer.Log();
}

struct RawCase {
    const char* name;
    std::vector<std::string> sim;  // faults
    std::vector<std::string> bytes;
    std::string reply;  // hex, as the host shows it
    std::string verdict;
    std::string answer;
    int status;
};

void CheckRaw(Scratch& scratch, const RawCase& c)
{
    SCOPED_TRACE(c.name);
    std::vector<std::string> sim{"--stations", "1,2", "--identity", "ACME,X-100,1.2"};
    sim.insert(sim.end(), c.sim.begin(), c.sim.end());
    const Peer peer = Peer::Sim(scratch, sim);
    ASSERT_READY(peer);
    std::vector<std::string> arguments{"raw"};
    arguments.insert(arguments.end(), c.bytes.begin(), c.bytes.end());
    arguments.insert(arguments.end(), {"--format", "json"});
    const Outcome o = peer.Host(arguments);
    EXPECT_EQ(o.status, c.status) << o.err;
    const Fields r = Records(scratch, "json", o.out).at(0);
    EXPECT_EQ(r.at("reply"), c.reply);
    EXPECT_EQ(r.at("verdict"), c.verdict);
    EXPECT_EQ(r.at("answer"), c.answer);
}

TEST_F(OwnFrames, RawShowsEachReplyFormWithItsVerdict)
{
    const RawCase cases[] = {
        {"read by its byte count", {}, {"01 03 00 00 00 02"}, Framed("01 03 04 00 01 00 08"), "good", "good", 0},
        {"single register, fixed", {}, {"01", "06", "00", "0A", "00", "4F"}, Framed("01 06 00 0A 00 4F"), "good", "good", 0},
        {"registers, fixed", {}, {"0110000A000102004F"}, Framed("01 10 00 0A 00 01"), "good", "good", 0},
        {"server ID by its byte count",
         {},
         {"01 11"},
         Framed("01 11 10 01 FF 41 43 4D 45 20 58 2D 31 30 30 20 31 2E 32"),
         "good",
         "good",
         0},
        {"identification object by object",
         {},
         {"01 2B 0E 04 01"},
         Framed("01 2B 0E 04 81 00 00 01 01 05 58 2D 31 30 30"),
         "good",
         "good",
         0},
        {"diagnostics as long as the request",
         {},
         {"01 08 00 00 12 34 56 78"},
         Framed("01 08 00 00 12 34 56 78"),
         "good",
         "good",
         0},
        {"exception by name",
         {},
         {"01 03 FF FF 00 02"},
         Framed("01 83 02"),
         "exception",
         "exception 0x02 illegal data address",
         0},
        {"identification: no such read code",
         {},
         {"01 2B 0E 05 00"},
         Framed("01 AB 03"),
         "exception",
         "exception 0x03 illegal data value",
         0},
        {"identification refused by name",
         {},
         {"02 2B 0E 04 09"},
         Framed("02 AB 02"),
         "exception",
         "exception 0x02 illegal data address",
         0},
        {"bad CRC",
         {"--fault", "bad-crc:1"},
         {"01 03 00 00 00 01"},
         BadLastByte(Framed("01 03 02 00 01")),
         "bad-crc",
         "bad CRC",
         1},
        {"from another station",
         {"--fault", "wrong-station:1"},
         {"01 03 00 00 00 01"},
         Framed("02 03 02 00 01"),
         "wrong-station",
         "wrong station 2 (asked 1)",
         1},
        {"wrong function",
         {"--fault", "wrong-function:1"},
         {"01 03 00 00 00 01"},
         Framed("01 04 02 00 01"),
         "wrong-function",
         "wrong function 4 (asked 3)",
         1},
        {"short: cut off before its CRC",
         {"--fault", "short:1"},
         {"01 03 00 00 00 01"},
         "01 03 02 00 01",
         "short",
         "short, 5 of 7 bytes",
         1},
        {"silent", {}, {"07 03 00 00 00 01"}, "", "silent", "timed out, no reply", 1},
        {"CRC given", {}, {"01 03 00 00 00 01 84 0A", "--crc-included"}, Framed("01 03 02 00 01"), "good", "good", 0},
    };
    for (const RawCase& c : cases) CheckRaw(scratch_, c);
}

TEST_F(OwnFrames, RawBroadcastWaitsForNothing)
{
    const Peer peer = Peer::Sim(scratch_, {"--stations", "1,2"});
    ASSERT_READY(peer);
    const Outcome o = peer.Host({"raw", "00 06 00 0B 00 07", "--format", "json", "--trace"});
    EXPECT_EQ(o.status, 0) << o.err;
    const Fields r = Records(scratch_, "json", o.out).at(0);
    EXPECT_EQ(r.at("verdict"), "broadcast");
    EXPECT_EQ(r.at("reply"), "<null>");
    // The trace shows the frame sent and no wait for a reply (a wait would end "rx timed out").
    EXPECT_EQ(Count(o.err, "  tx  00 06 00 0B 00 07"), 1u) << o.err;
    EXPECT_EQ(Count(o.err, "  rx  "), 0u) << o.err;
    const Outcome read = peer.Host({"read", "W:4:11@2"});
    EXPECT_NE(read.out.find("W:4:11@2   7\n"), std::string::npos) << read.out;
}

TEST_F(OwnFrames, BadRawInputSendsNothing)
{
    const Peer peer = Peer::Sim(scratch_, {});
    ASSERT_READY(peer);
    std::string tooLong = "01 10";
    for (int k = 0; k < 253; ++k) tooLong += " 00";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {"not hex", {"01", "0G"}, "'0G' is not hex bytes"},
        {"a lone digit", {"01 3"}, "lone hex digit"},
        {"longer than a frame", {tooLong}, "257 bytes with its CRC"},
        {"a CRC that does not match", {"01 03 00 00 00 01 84 0B", "--crc-included"}, "are not the CRC"},
        {"no function", {"01"}, "at least a station and a function"},
        {"nothing", {}, "missing arguments"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"raw"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome o = peer.Host(arguments);
        EXPECT_EQ(o.status, 2) << c.name;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << ": " << o.err;
    }
    const std::string log = peer.Log();
    EXPECT_EQ(Count(log, " rx ") + Count(log, "dropped"), 0u) << log;
    // A 256-byte frame is the longest there is: it goes out (and is dropped unanswered).
    const Outcome longest = peer.Host({"raw", tooLong.substr(0, tooLong.size() - 3), "--timeout", "50"});
    EXPECT_EQ(longest.status, 1) << longest.err;
    EXPECT_GT(Count(peer.Log(), "dropped 01 10"), 0u) << peer.Log();
}

TEST_F(OwnFrames, DiagEchoesAndCountsWhatTheLineCarried)
{
    const Peer peer = Peer::Sim(scratch_, {"--stations", "1,2"});
    ASSERT_READY(peer);
    // Three reads, one refused request, one broadcast, one frame for a
    // station not there, and one with a bad CRC written onto the line.
    for (int k = 0; k < 3; ++k) ASSERT_EQ(peer.Host({"read", "W:4:0"}).status, 0);
    ASSERT_EQ(peer.Host({"raw", "01 03 FF FF 00 02"}).status, 0);
    ASSERT_EQ(peer.Host({"raw", "00 06 00 01 00 01"}).status, 0);
    ASSERT_EQ(peer.Host({"raw", "09 03 00 00 00 01", "--timeout", "50"}).status, 1);
    {
        const int fd = open(peer.Port().c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        const uint8_t bad[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0B};
        ASSERT_EQ(write(fd, bad, sizeof bad), static_cast<ssize_t>(sizeof bad));
        close(fd);
        // The simulator drops bytes after a bad frame until the line is quiet.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Each counter as it stood when read, the request reading it counted.
    const struct {
        const char* station;
        std::vector<std::string> values;  // loop-back, then 0B to 0F
    } cases[] = {
        // 7 frames before: 3 + 1 + 1 + 1 + 1; then loop-back, then each counter read.
        {"1", {"A5 3C", "9", "1", "1", "10", "1"}},
        // Station 2 saw the same line and station 1's diag (6 frames more).
        {"2", {"A5 3C", "15", "1", "0", "6", "1"}},
    };
    const char* const fields[] = {"loopback",         "bus_messages",    "communication_errors",
                                  "exception_errors", "server_messages", "no_response"};
    for (const auto& c : cases) {
        const Outcome o = peer.Host({"diag", "--station", c.station, "--format", "csv"});
        ASSERT_EQ(o.status, 0) << o.err;
        const std::vector<Fields> rows = Records(scratch_, "csv", o.out);
        ASSERT_EQ(rows.size(), 6u) << o.out;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].at("name"), fields[k]);
            EXPECT_EQ(rows[k].at("value"), c.values[k]) << "station " << c.station << " " << fields[k];
            EXPECT_EQ(rows[k].at("verdict"), "good");
        }
        EXPECT_EQ(rows[0].at("answer"), "echoed byte for byte");
    }
    const Outcome absent = peer.Host({"diag", "--station", "9", "--retries", "1"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find("diag of station 9 failed at loop-back: timed out, no reply"), std::string::npos) << absent.err;
}

TEST_F(OwnFrames, DiagShowsARefusedSubfunctionByName)
{
    const Peer peer = Peer::Sim(scratch_, {"--fault", "exception:3", "--exception-code", "1"});
    ASSERT_READY(peer);
    const Outcome o = peer.Host({"diag", "--format", "json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<Fields> rows = Records(scratch_, "json", o.out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2].at("verdict"), "exception");
    EXPECT_EQ(rows[2].at("answer"), "exception 0x01 illegal function");
    EXPECT_EQ(rows[2].at("value"), "<null>");
    EXPECT_EQ(rows[3].at("verdict"), "good");
}

TEST_F(OwnFrames, ScanIdentAddsVendorAndProduct)
{
    const Peer peer = Peer::Sim(scratch_, {"--stations", "1,3", "--identity", "ACME,X-100,1.2"});
    ASSERT_READY(peer);
    const Outcome o = peer.Host({"scan", "1", "3", "--ident", "--timeout", "50", "--format", "csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<Fields> rows = Records(scratch_, "csv", o.out);
    ASSERT_EQ(rows.size(), 2u) << o.out;
    for (const Fields& row : rows) {
        EXPECT_EQ(row.at("vendor"), "ACME");
        EXPECT_EQ(row.at("product"), "X-100");
    }
    // A station that refuses function 43 is listed, its vendor and product left empty.
    const Peer plain = Peer::Sim(scratch_, {"--stations", "2"});
    ASSERT_READY(plain);
    const Outcome p = plain.Host({"scan", "1", "2", "--ident", "--timeout", "50", "--format", "json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const Fields row = Records(scratch_, "json", p.out).at(0);
    EXPECT_EQ(row.at("station"), "2");
    EXPECT_EQ(row.at("vendor"), "<null>");
}

// A station whose identity is hostile: escape sequences that would clear
// the screen, retitle the window and plant a link, a C1 byte, a NUL, CR and
// LF, a formula, markup, a byte that is not UTF-8. ident and scan --ident
// show it escaped alike in every format, every row whole.
struct HostileIdentity {
    // As mbrtu-sim takes it: \xNN for a byte.
    static std::vector<std::string> Sim(std::vector<std::string> more = {})
    {
        std::vector<std::string> sim{"--identity", R"(\x1b[2JACME\x00tail,\x1b]0;title\x07\x9b\x2c"\x0d\x0a=cmd|,)"
                                                   R"(\xe9t\xc2\x9b<b>,\x1b]8;;http://x.example\x1b\\go\x1b]8;;\x1b\\)"};
        sim.insert(sim.end(), more.begin(), more.end());
        return sim;
    }
    // As the host shows each in CSV and JSON, which keep a newline (<LF> from the reader).
    static constexpr const char* Vendor = R"(\x1b[2JACME\0tail)";
    static constexpr const char* Product = R"(\x1b]0;title\x07\x9b,"\r<LF>=cmd|)";
    static constexpr const char* Revision = R"(\xe9t\u009b<b>)";
    static constexpr const char* Url = R"(\x1b]8;;http://x.example\x1b\go\x1b]8;;\x1b\)";
};

TEST_F(OwnFrames, IdentShowsAHostileIdentityEscapedInEveryFormat)
{
    const Peer peer = Peer::Sim(scratch_, HostileIdentity::Sim());
    ASSERT_READY(peer);
    const Outcome table = peer.Host({"ident"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(test::FirstUnsafe(table.out), "") << table.out;
    EXPECT_EQ(test::FirstUnsafe(table.err), "") << table.err;
    // One line a object, the table's newline escaped.
    EXPECT_NE(table.out.find(std::string("vendor name   ") + HostileIdentity::Vendor + "\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(R"(\x1b]0;title\x07\x9b,"\r\n=cmd|)"), std::string::npos) << table.out;
    EXPECT_EQ(Count(table.out, "\n"), 6u) << table.out;
    for (const char* format : {"csv", "json", "jsonl"}) {
        SCOPED_TRACE(format);
        const Outcome o = peer.Host({"ident", "--format", format});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(test::FirstUnsafe(o.out), "") << o.out;
        const std::vector<Fields> records = Records(scratch_, format, o.out);
        ASSERT_EQ(records.size(), 1u) << o.out;
        const Fields& r = records[0];
        EXPECT_EQ(r.at("vendor"), HostileIdentity::Vendor);
        EXPECT_EQ(r.at("product_code"), HostileIdentity::Product);
        EXPECT_EQ(r.at("revision"), HostileIdentity::Revision);
        EXPECT_EQ(r.at("vendor_url"), HostileIdentity::Url);
        // The bytes as they came, NUL and all.
        EXPECT_NE(r.at("objects_hex").find("0x00=1B 5B 32 4A 41 43 4D 45 00 74 61 69 6C"), std::string::npos);
    }
}

TEST_F(OwnFrames, ScanIdentKeepsEveryRowOfHostileStations)
{
    const Peer peer = Peer::Sim(scratch_, HostileIdentity::Sim({"--stations", "1,2,3"}));
    ASSERT_READY(peer);
    const Outcome table = peer.Host({"scan", "1", "3", "--ident", "--timeout", "50"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(test::FirstUnsafe(table.out), "") << table.out;
    EXPECT_EQ(test::FirstUnsafe(table.err), "") << table.err;
    EXPECT_EQ(Count(table.out, "\n"), 4u) << table.out;
    EXPECT_EQ(Count(table.out, HostileIdentity::Vendor), 3u) << table.out;
    for (const char* format : {"csv", "json", "jsonl"}) {
        SCOPED_TRACE(format);
        const Outcome o = peer.Host({"scan", "1", "3", "--ident", "--timeout", "50", "--format", format});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(test::FirstUnsafe(o.out), "") << o.out;
        const std::vector<Fields> rows = Records(scratch_, format, o.out);
        ASSERT_EQ(rows.size(), 3u) << o.out;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].at("station"), std::to_string(k + 1));
            EXPECT_EQ(rows[k].at("vendor"), HostileIdentity::Vendor);
            EXPECT_EQ(rows[k].at("product"), HostileIdentity::Product);
        }
    }
}

// A station that stays silent on a function it does not serve: ident asks
// function 17 after a silence on 43, and where both are silent one plain read
// tells a station that is there from none; diag does the same for function 8.
TEST_F(OwnFrames, ASilentStationIsToldFromAnAbsentOne)
{
    const Peer only43 = Peer::Sim(scratch_, {"--stations", "2", "--identity", "ACME,X-100,1.2", "--silent-functions", "43",
                                             "--fault-stations", "2"});
    ASSERT_READY(only43);
    const Outcome table = only43.Host({"ident", "--station", "2", "--retries", "1"});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("station 2 gives no answer to function 43 (read device identification); its server ID report"),
              std::string::npos)
        << table.out;
    const Outcome json = only43.Host({"ident", "--station", "2", "--retries", "1", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Fields r = Records(scratch_, "json", json.out).at(0);
    EXPECT_EQ(r.at("function"), "17");
    EXPECT_EQ(r.at("function_43"), "no answer");
    EXPECT_EQ(r.at("text"), "ACME X-100 1.2");

    const struct {
        const char* name;
        const char* silent;  // --silent-functions
        std::vector<std::string> command;
        const char* said;
        std::size_t plainReads;
    } cases[] = {
        {"ident, silent on 43 and 17",
         "43,17",
         {"ident", "--station", "2"},
         "ident of station 2 failed: timed out, no reply (to function 43 or 17)\n  cause: the station answers a plain read "
         "of holding register 0 (good) but not function 43 or 17",
         1},
        {"ident, nothing there", "43,17", {"ident", "--station", "9"}, "nor to a plain read of holding register 0", 1},
        {"diag, silent on 8",
         "8",
         {"diag", "--station", "2"},
         "diag of station 2 failed at loop-back: timed out, no reply (to function 8)\n  cause: the station answers a plain "
         "read of holding register 0 (good) but not function 8",
         1},
        {"diag, nothing there",
         "8",
         {"diag", "--station", "9"},
         "diag of station 9 failed at loop-back: timed out, no reply (to function 8, nor to a plain read",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Peer peer = Peer::Sim(scratch_, {"--stations", "2", "--identity", "ACME,X-100,1.2", "--silent-functions",
                                               c.silent, "--fault-stations", "2"});
        ASSERT_READY(peer);
        std::vector<std::string> command = c.command;
        command.insert(command.end(), {"--retries", "1"});
        const Outcome o = peer.Host(command);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        const std::string station = command[2] == "2" ? "02" : "09";
        EXPECT_EQ(Count(peer.Log(), "rx " + station + " 03 00 00 00 01"), c.plainReads) << peer.Log();
    }
}

// Identification adds to what the probe found and never takes a station
// away: one that does not know function 43 (and takes the request to end
// only at a silence) shows that in its row, and the station after it is
// still found.
TEST_F(OwnFrames, ScanIdentKeepsEveryStationTheProbeFound)
{
    const Peer peer = Peer::Sim(scratch_, {"--stations", "1-3", "--identity", "ACME,X-100,1.2", "--silent-functions", "43,17",
                                           "--fault-stations", "2"});
    ASSERT_READY(peer);
    const Outcome plain = peer.Host({"scan", "1", "3", "--timeout", "20", "--format", "csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(Records(scratch_, "csv", plain.out).size(), 3u) << plain.out;
    const Outcome o = peer.Host({"scan", "1", "3", "--ident", "--timeout", "20", "--format", "csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<Fields> rows = Records(scratch_, "csv", o.out);
    ASSERT_EQ(rows.size(), 3u) << o.out << peer.Log();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].at("station"), std::to_string(k + 1));
        EXPECT_EQ(rows[k].at("answer"), "value " + std::to_string(k + 1));
        const bool unknown = k == 1;
        EXPECT_EQ(rows[k].at("vendor"), unknown ? "" : "ACME");
        EXPECT_EQ(rows[k].at("identity"), unknown ? "timed out, no reply" : "good");
    }
    EXPECT_NE(o.err.find("3 answered"), std::string::npos) << o.err;
}

// Debian's pymodbus as the slave, over RTU frames on TCP: what it serves is
// what ident and raw show.
class PymodbusPeer : public OwnFrames {
protected:
    void SetUp() override
    {
        OwnFrames::SetUp();
        if (IsSkipped()) return;
        const Outcome probe = test::Run({Python, "-c", "import pymodbus"}, TimeLimitMs);
        // ./run test installs python3-pymodbus; a build without it says so and skips.
        if (probe.status != 0) GTEST_SKIP() << "python3-pymodbus is not installed (apt-get install python3-pymodbus)";
    }
};

TEST_F(PymodbusPeer, IdentAndRawAgreeWithWhatItServes)
{
    const Peer peer(scratch_, {Python, MBRTU_PYMODBUS_SLAVE, std::to_string(PeerSeconds)});
    ASSERT_READY(peer);
    const Outcome o = peer.Host({"ident", "--format", "json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Fields r = Records(scratch_, "json", o.out).at(0);
    const Fields expected{{"vendor", "Peer Vendor"},
                          {"product_code", "PM-3"},
                          {"revision", "3.0.0"},
                          {"vendor_url", "http://peer.example"},
                          {"product_name", "pymodbus peer"},
                          {"model_name", "RTU over TCP"},
                          {"user_application_name", "mbrtu test"}};
    for (const auto& [field, value] : expected) EXPECT_EQ(r.at(field), value) << field;

    const RawCase cases[] = {
        {"read", {}, {"01 03 00 00 00 02"}, Framed("01 03 04 00 0A 00 0B"), "good", "good", 0},
        {"one object",
         {},
         {"01 2B 0E 04 05"},
         Framed("01 2B 0E 04 83 00 00 01 05 0C 52 54 55 20 6F 76 65 72 20 54 43 50"),
         "good",
         "good",
         0},
        {"loop-back", {}, {"01 08 00 00 A5 3C"}, Framed("01 08 00 00 A5 3C"), "good", "good", 0},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"raw"};
        arguments.insert(arguments.end(), c.bytes.begin(), c.bytes.end());
        arguments.insert(arguments.end(), {"--format", "json"});
        const Outcome raw = peer.Host(arguments);
        EXPECT_EQ(raw.status, c.status) << raw.err;
        const Fields f = Records(scratch_, "json", raw.out).at(0);
        EXPECT_EQ(f.at("reply"), c.reply);
        EXPECT_EQ(f.at("verdict"), c.verdict);
    }
    // Its server ID report, bytes as it sends them, and an exception of its own.
    const Outcome id = peer.Host({"raw", "01 11", "--format", "json"});
    EXPECT_NE(Records(scratch_, "json", id.out).at(0).at("reply").find("50 65 65 72 20 56 65 6E 64 6F 72"), std::string::npos)
        << id.out;
    const Outcome refused = peer.Host({"raw", "01 03 00 C8 00 02", "--format", "json"});
    EXPECT_EQ(Records(scratch_, "json", refused.out).at(0).at("verdict"), "exception") << refused.out;
}

}  // namespace
}  // namespace mbrtu::e2e
