// raw HEX...: one frame of the caller's own on the line, outside the driver,
// and what came back with its verdict.
#include <cctype>
#include <cstdio>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/commands/own_frame_run.h"
#include "host/base/errors.h"
#include "host/line/reply_length.h"
#include "host/report/frame_verdicts.h"
#include "modbus/crc.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

// The CRC is not counted in this minimum.
constexpr std::size_t ShortestFrame = 2;  // station and function

// Gives 0 to 15, or -1 for any other character; 'B' is lowered to 'b' and gives 11. The cast
// matters because tolower is undefined for a negative char.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Every argument is bytes in hex, two digits each, spaces allowed between
// them ("01 03 00 00" or "01030000"); anything else is refused naming it.
std::vector<uint8_t> ParseHex(const std::vector<std::string>& arguments)
{
    std::vector<uint8_t> bytes;
    for (const std::string& argument : arguments) {
        // Holds the first digit of a byte until its second arrives, -1 meaning none is waiting. It
        // starts afresh for each argument, so a byte cannot be split over two of them.
        int high = -1;
        for (const char c : argument) {
            if (c == ' ') {
                // A space may stand between bytes but not inside one: "0 1" is refused here, not
                // read as 01.
                if (high >= 0) FailBadInput("raw: '" + argument + "' has a lone hex digit: give every byte as two digits");
                continue;
            }
            const int digit = HexDigit(c);
            if (digit < 0) FailBadInput("raw: '" + argument + "' is not hex bytes (e.g. 01 03 00 00 00 01)");
            if (high < 0) {
                high = digit;
            } else {
                // The first digit is the upper half: "A5" gives 10 << 4 | 5, which is 165.
                bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        // An odd digit left at the end of the argument meets no space, so it needs its own check.
        if (high >= 0) FailBadInput("raw: '" + argument + "' has a lone hex digit: give every byte as two digits");
    }
    return bytes;
}

// The frame to send, CRC included: checked, or appended.
std::vector<uint8_t> FrameOf(const Invocation& invocation)
{
    std::vector<uint8_t> frame = ParseHex(invocation.arguments);
    const bool included = invocation.options.crcIncluded;
    // Length without the CRC. The size test keeps the unsigned subtraction from wrapping when
    // fewer bytes than a CRC were given; such a short input then fails the next check.
    const std::size_t body = frame.size() - (included && frame.size() >= CrcBytes ? CrcBytes : 0);
    if (body < ShortestFrame) FailBadInput("raw: a frame needs at least a station and a function code");
    // Appended before the size check, so the limit applies to the frame as it would be sent.
    if (!included) frame = WithCrc(std::move(frame));
    if (frame.size() > MaxRtuFrameBytes) {
        FailBadInput("raw: the frame would be " + std::to_string(frame.size()) +
                     " bytes with its CRC; a Modbus RTU frame has at most " + std::to_string(MaxRtuFrameBytes));
    }
    if (included && !CrcMatches(frame, body)) {
        // The CRC is worked out again over the body alone, so that the message can show the given
        // bytes beside the right ones.
        const std::vector<uint8_t> good = WithCrc(std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<long>(body)));
        FailBadInput("raw: --crc-included, but the last two bytes " +
                     HexBytes(std::vector<uint8_t>(frame.end() - CrcBytes, frame.end()), false) +
                     " are not the CRC of the bytes before them (" +
                     HexBytes(std::vector<uint8_t>(good.end() - CrcBytes, good.end()), false) + ")");
    }
    return frame;
}

}  // namespace

int RunRaw(const Invocation& invocation)
{
    // Any number of arguments from one up is accepted, so the operand check is called only to
    // refuse an empty list.
    if (invocation.arguments.empty()) ExpectOperands(invocation, 1, 1);
    // Everything is checked before the line is opened: bad input sends nothing.
    const std::vector<uint8_t> frame = FrameOf(invocation);
    const Options& o = invocation.options;
    OwnFrameRun run(o);
    // The run supplies the line and the watch on its frames; the lambda adds the frame that was
    // checked above.
    const FrameReply r = run.Exchange([&](Line& line, const FrameWatch& watch) { return ExchangeFrame(line, frame, watch); });
    // Looked at before the reply is judged, so that an interrupted wait is not reported as a
    // verdict on the station.
    if (StopRequested()) return run.Stopped("raw", " before the station answered");
    const std::string verdict = VerdictText(r);
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", r.ms);
    if (o.format == OutputFormat::Table) {
        std::printf("tx  %s\n", HexBytes(frame).c_str());
        // With nothing sent, or a broadcast, no reply was awaited: the verdict stands alone,
        // without an rx line or a time.
        if (!r.sent || r.outcome == ExchangeOutcome::Broadcast) {
            std::printf("    %s\n", verdict.c_str());
        } else {
            std::printf("rx  %s%s%s, %s ms\n", HexBytes(r.bytes).c_str(), r.bytes.empty() ? "" : "   ", verdict.c_str(), ms);
        }
    } else {
        // The same test as the table's, turned round: when false, the reply and response time
        // cells stay empty, so a time is not given for a wait that never took place.
        const bool awaited = r.sent && r.outcome != ExchangeOutcome::Broadcast;
        // frame[0] exists because FrameOf refuses anything shorter than a station and a function
        // code. The verdict field holds the outcome's fixed name, the answer field the full
        // wording.
        std::vector<std::pair<std::string, Cell>> fields{
            {"station", Cell{std::to_string(frame[0]), true}},
            {"request", Cell{HexBytes(frame, false)}},
            {"reply", awaited ? Cell{HexBytes(r.bytes, false)} : Cell{"", true}},
            {"verdict", Cell{RowOf(r.outcome).name}},
            {"answer", Cell{verdict}},
            {"exception_code",
             r.outcome == ExchangeOutcome::Exception ? Cell{std::to_string(r.exceptionCode), true} : Cell{"", true}},
            {"expected_bytes", r.expected > 0 ? Cell{std::to_string(r.expected), true} : Cell{"", true}},
            {"response_ms", awaited ? Cell{ms, true} : Cell{"", true}},
        };
        PrintRecord(stdout, o.format, fields);
    }
    // Success is either an outcome that counts as answered or one whose table row carries the Ok
    // status. The rest ends through the run's own failure path, after the reply has been printed.
    if (Answered(r.outcome) || RowOf(r.outcome).exit == ExitStatus::Ok) return 0;
    return run.Failed("raw: station " + std::to_string(frame[0]), r, {}, false);
}

}  // namespace mbrtu::host
