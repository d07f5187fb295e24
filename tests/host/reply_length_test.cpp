// How long a reply is, told from its first bytes, for every function the
// host frames itself: complete lengths, 0 while too short to tell, -1 where
// no rule applies, exceptions, the 43/14 object walk and the cap at a frame.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/line/frame_exchange.h"
#include "host/line/reply_length.h"

namespace mbrtu::host {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int Frame = static_cast<int>(MaxRtuFrameBytes);

// A 43/14 reply with the given objects, CRC included.
Bytes IdentReply(const std::vector<std::pair<uint8_t, std::string>>& objects)
{
    Bytes frame{1, 0x2B, 0x0E, 0x01, 0x81, 0, 0, static_cast<uint8_t>(objects.size())};
    for (const auto& [id, value] : objects) {
        frame.push_back(id);
        frame.push_back(static_cast<uint8_t>(value.size()));
        frame.insert(frame.end(), value.begin(), value.end());
    }
    return WithCrc(frame);
}

Bytes Head(const Bytes& frame, std::size_t n) { return Bytes(frame.begin(), frame.begin() + static_cast<long>(n)); }

TEST(ReplyLength, EachFunctionsRuleFromTheFirstBytes)
{
    const Bytes read3 = WithCrc({1, 3, 0, 0, 0, 2});
    const Bytes loopback4 = WithCrc({1, 8, 0, 0, 0xA5, 0x3C, 0x11, 0x22});
    const Bytes ident = IdentReply({{0, "ACME"}, {1, "X-100"}});
    Bytes longLoopback{1, 8, 0, 0};
    longLoopback.resize(300, 0x5A);
    // Two objects of 250 bytes cannot both fit: the walk stops at the frame's end.
    Bytes huge{1, 0x2B, 0x0E, 0x01, 0x81, 0, 0, 2, 0x00, 250};
    struct Case {
        const char* name;
        Bytes request, head;
        int length;
    } const cases[] = {
        {"nothing yet", read3, {}, 0},
        {"station alone", read3, {1}, 0},
        // 01-04, 0C, 11 and 17: station, function, byte count, data, CRC.
        {"coils: needs the byte count", read3, {1, 1}, 0},
        {"holding registers: needs the byte count", read3, {1, 3}, 0},
        {"coils by the byte count", read3, {1, 1, 2}, 7},
        {"discrete inputs", read3, {1, 2, 1}, 6},
        {"holding registers", read3, {1, 3, 4}, 9},
        {"input registers", read3, {1, 4, 250}, 255},
        {"byte count past a frame is capped", read3, {1, 4, 255}, Frame},
        {"comm event log: needs the byte count", WithCrc({1, 0x0C}), {1, 0x0C}, 0},
        {"comm event log by the byte count", WithCrc({1, 0x0C}), {1, 0x0C, 6}, 11},
        {"server ID: needs the byte count", WithCrc({1, 0x11}), {1, 0x11}, 0},
        {"server ID by the byte count", WithCrc({1, 0x11}), {1, 0x11, 11}, 16},
        {"read/write registers: needs the byte count", read3, {1, 0x17}, 0},
        {"read/write registers by the byte count", read3, {1, 0x17, 4}, 9},
        {"read/write registers capped", read3, {1, 0x17, 254}, Frame},
        // Fixed lengths, known from the function alone.
        {"single coil", read3, {1, 5}, 8},
        {"single register", read3, {1, 6}, 8},
        {"exception status", WithCrc({1, 7}), {1, 7}, 5},
        {"comm event counter", WithCrc({1, 0x0B}), {1, 0x0B}, 8},
        {"coils", read3, {1, 15}, 8},
        {"registers", read3, {1, 16}, 8},
        {"mask write", read3, {1, 0x16}, 10},
        // Diagnostics: the request's own length.
        {"diagnostics of 8", WithCrc({1, 8, 0, 0x0B, 0, 0}), {1, 8}, 8},
        {"diagnostics of 10", loopback4, {1, 8}, 10},
        {"diagnostics longer than a frame", longLoopback, {1, 8}, Frame},
        {"diagnostics without a request of 8", read3, {1, 8}, 8},
        {"diagnostics after a request of 7", Bytes{1, 8, 0, 0, 0, 0, 0}, {1, 8}, 8},
        // Exceptions of any function, known or not.
        {"exception of a read", read3, {1, 0x83}, 5},
        {"exception of mask write", read3, {1, 0x96}, 5},
        {"exception of 43", read3, {1, 0xAB}, 5},
        {"exception of an unknown function", read3, {1, 0xC1}, 5},
        {"exception flag alone", read3, {1, 0x80}, 5},
        // 43/14: the header, then object by object.
        {"43: needs the MEI type", read3, {1, 0x2B}, 0},
        {"43/14: needs the object count", read3, Head(ident, 7), 0},
        {"43/14: needs the first object's length", read3, Head(ident, 9), 0},
        {"43/14: needs the second object's length", read3, Head(ident, 15), 0},
        {"43/14: object by object", read3, Head(ident, 16), static_cast<int>(ident.size())},
        {"43/14: no objects", read3, {1, 0x2B, 0x0E, 0x01, 0x81, 0, 0, 0}, 10},
        {"43/14: objects past a frame are capped", read3, huge, Frame},
        {"43 of another MEI type: no rule", read3, {1, 0x2B, 0x0D}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplyLength(c.request, c.head), c.length) << c.name;
}

TEST(ReplyLength, NoRuleForAFunctionItDoesNotKnow)
{
    const std::set<uint8_t> known{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                  0x0B, 0x0C, 0x0F, 0x10, 0x11, 0x16, 0x17, 0x2B};
    const Bytes request = WithCrc({1, 3, 0, 0, 0, 2});
    for (unsigned f = 0; f < 0x80; ++f) {
        if (known.count(static_cast<uint8_t>(f)) != 0) continue;
        // Enough bytes for any rule, and a count byte that a wrong rule would read.
        const Bytes head{1, static_cast<uint8_t>(f), 4, 0x0E, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(ReplyLength(request, head), -1) << "function " << f;
    }
}

}  // namespace
}  // namespace mbrtu::host
