// Device identification replies as the parser reads them: one whose objects
// claim more bytes than it carries is refused, nothing read past its end;
// one of another MEI type, a broken "more follows" or counts that do not fit
// are refused with the reason; an object named twice keeps its first value.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/line/device_identity.h"
#include "host/line/frame_exchange.h"

namespace mbrtu::host {
namespace {

using Bytes = std::vector<uint8_t>;

// The reply in a heap block of exactly its size, so that a read past its
// end is one AddressSanitizer sees.
class ExactBlock {
public:
    explicit ExactBlock(const Bytes& bytes) : size_(bytes.size()), data_(new uint8_t[bytes.size()])
    {
        std::memcpy(data_.get(), bytes.data(), size_);
    }
    std::span<const uint8_t> Span() const { return {data_.get(), size_}; }

private:
    std::size_t size_;
    std::unique_ptr<uint8_t[]> data_;
};

TEST(DeviceIdentification, AnObjectLongerThanTheReplyIsRefusedUnread)
{
    // Header with one or two objects; the last object's length byte claims
    // more than is left before the CRC.
    struct Case {
        const char* name;
        Bytes body;       // without the CRC
        uint8_t overrun;  // the object whose length runs past
    } const cases[] = {
        {"one byte into the CRC", {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 1, 0x00, 5, 'A', 'C', 'M', 'E'}, 0x00},
        {"past the CRC, out of the reply", {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 1, 0x00, 40, 'A', 'C', 'M', 'E'}, 0x00},
        {"255 bytes claimed, none there", {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 1, 0x00, 255}, 0x00},
        {"the second of two", {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 2, 0x00, 1, 'A', 0x01, 200, 'X', '-'}, 0x01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactBlock reply(WithCrc(c.body));
        IdentificationPart part;
        std::string problem;
        EXPECT_FALSE(ParseIdentification(reply.Span(), part, problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(part.objects.count(c.overrun), 0u);
    }
}

TEST(DeviceIdentification, RepliesThatDoNotFitAreRefusedWithTheReason)
{
    struct Case {
        const char* name;
        Bytes body;           // without the CRC
        const char* problem;  // a part of the reason (empty: parsed)
        std::map<uint8_t, std::string> objects;
        std::vector<uint8_t> repeated;
    } const cases[] = {
        {"well formed", {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 2, 0, 1, 'A', 1, 1, 'B'}, "", {{0, "A"}, {1, "B"}}, {}},
        {"another MEI type", {1, 0x2B, 0x0D, 1, 0x81, 0, 0, 1, 0, 1, 'A'}, "MEI type 0x0D, not 0x0E", {}, {}},
        {"more follows neither 00 nor FF", {1, 0x2B, 0x0E, 1, 0x81, 0x01, 0, 1, 0, 1, 'A'}, "more follows\" with 0x01", {}, {}},
        {"more objects named than carried", {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 3, 0, 1, 'A'}, "names 3 objects", {}, {}},
        {"bytes after the last object",
         {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 1, 0, 1, 'A', 'Z'},
         "1 bytes after its last object",
         {},
         {}},
        {"too short for its header", {1, 0x2B, 0x0E, 1, 0x81}, "too short", {}, {}},
        // The first value stands; the repeat is named so that it can be noted.
        {"one object named twice",
         {1, 0x2B, 0x0E, 1, 0x81, 0, 0, 3, 0, 4, 'A', 'C', 'M', 'E', 1, 1, 'X', 0, 4, 'E', 'V', 'I', 'L'},
         "",
         {{0, "ACME"}, {1, "X"}},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactBlock reply(WithCrc(c.body));
        IdentificationPart part;
        std::string problem;
        const bool parsed = ParseIdentification(reply.Span(), part, problem);
        EXPECT_EQ(parsed, *c.problem == '\0') << problem;
        if (!parsed) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            continue;
        }
        EXPECT_EQ(part.objects, c.objects);
        EXPECT_EQ(part.repeated, c.repeated);
    }
}

}  // namespace
}  // namespace mbrtu::host
