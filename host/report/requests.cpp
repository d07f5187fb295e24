// Reading a request back from its bytes: station, function, first element and quantity.
#include "host/report/requests.h"

#include <array>
#include <cstdio>
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

// One row for each function code DescribeRequest can put into words; the flag chooses between
// "from ..., quantity ..." and "at ...".
struct FunctionName {
    uint8_t code;
    const char* what;     // what the request does
    const char* element;  // what its address counts
    bool quantity;        // a quantity follows the address; otherwise a value
};

constexpr std::array<FunctionName, 8> Functions{{
    {1, "read coils", "coil", true},
    {2, "read discrete inputs", "input", true},
    {3, "read holding registers", "register", true},
    {4, "read input registers", "register", true},
    {5, "write single coil", "coil", false},
    {6, "write single register", "register", false},
    {15, "write multiple coils", "coil", true},
    {16, "write multiple registers", "register", true},
}};

// Station, function, two 16-bit fields and the CRC.
constexpr std::size_t ShortestRequest = 8;

// The high byte comes first: 00 64 gives 100. The caller makes sure that at + 1 lies inside the
// frame.
unsigned Field(std::span<const uint8_t> frame, std::size_t at) { return static_cast<unsigned>(frame[at] << 8 | frame[at + 1]); }

std::string Element(unsigned number)
{
    // The longest text, 65535 (0xFFFF), takes 14 characters and the terminator, as Field yields 16
    // bits at most.
    char text[24];
    std::snprintf(text, sizeof text, "%u (0x%04X)", number, number);
    return text;
}

bool IsRead(uint8_t code) { return code >= 1 && code <= 4; }

std::string Station(uint8_t station)
{
    return station == BroadcastStation ? "broadcast to station 0" : "station " + std::to_string(station);
}

}  // namespace

std::string FrameHex(std::span<const uint8_t> bytes)
{
    std::string text;
    char pair[4];
    for (const uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

std::string DescribeRequest(std::span<const uint8_t> frame)
{
    // A shorter frame may lack the fields read below at bytes 2 to 5, so it is shown as a byte
    // count and its hex; an empty one gives a count of 0.
    if (frame.size() < ShortestRequest) return std::to_string(frame.size()) + " bytes: " + FrameHex(frame);
    const uint8_t code = frame[1];
    for (const FunctionName& f : Functions) {
        if (f.code != code) continue;
        std::string text = std::string(f.what) + " (function " + std::to_string(code) + ") ";
        text += f.quantity ? "from " : "at ";
        text += std::string(f.element) + " " + Element(Field(frame, 2));
        // Functions 5 and 6 carry a value in these two bytes instead, and it shows only in the
        // hex.
        if (f.quantity) text += ", quantity " + std::to_string(Field(frame, 4));
        return text + ", " + Station(frame[0]) + ": " + FrameHex(frame);
    }
    // A code outside the table still gets its number, station and bytes, but its fields are not
    // interpreted.
    return "function " + std::to_string(code) + ", " + Station(frame[0]) + ": " + FrameHex(frame);
}

// With no answer an access stops after its first request; a broadcast write
// awaits none and goes on.
std::string DescribeAccess(bool succeeded, std::span<const std::vector<uint8_t>> frames, bool write)
{
    // front() below needs at least one frame, so a call that sent nothing ends here, judged by its
    // result alone.
    if (frames.empty()) {
        return succeeded ? "no request: the driver serves it without line traffic" : "refused by the driver: nothing is sent";
    }
    std::string text;
    const std::vector<uint8_t>& first = frames.front();
    // A write that starts with function 1 to 4 has to read first; if that read goes unanswered it
    // is the only frame listed, and these words explain why.
    if (write && first.size() > 1 && IsRead(first[1])) text = "reads first, and writes once that read is answered: ";
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (k > 0) text += "; then ";
        text += DescribeRequest(frames[k]);
    }
    if (!first.empty() && first[0] == BroadcastStation && succeeded) {
        text += " (no station answers a broadcast; success means the frame went out)";
    }
    return text;
}

}  // namespace mbrtu::host
