// A device identification reply whose objects claim more bytes than it
// carries: refused, nothing read past its end, the overrunning object not kept.
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
}  // namespace mbrtu::host
