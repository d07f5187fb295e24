// Reference syntax: what parses into which fields, and what is refused naming which part.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "host/base/errors.h"
#include "host/base/reference.h"

namespace mbrtu::host {
namespace {

// An empty bit or station means the text gave none. That differs from a station of 0, which the
// text can ask for with @0.
struct Accepted {
    const char* text;
    char area;
    const char* type;
    uint32_t offset;
    std::optional<uint8_t> bit;
    std::optional<uint8_t> station;
};

// Classic numbers lose their first digit and then 1: 465536 becomes 65536 - 1 = 65535, and 09999
// becomes 9998. Tables 0 and 1 give area X, tables 3 and 4 give area W. The offset 4294967294 is
// the largest accepted.
const Accepted AcceptedCases[] = {
    {"W:4:100", 'W', "4", 100, {}, {}},
    {"X:0:19", 'X', "0", 19, {}, {}},
    {"W:4BIT:10.3", 'W', "4BIT", 10, 3, {}},
    {"D:4:200@7", 'D', "4", 200, {}, 7},
    {"W:Lamp:1", 'W', "Lamp", 1, {}, {}},
    {"W:CW0:5", 'W', "CW0", 5, {}, {}},
    {"W:4:0x10", 'W', "4", 16, {}, {}},
    {"W:4:100.15@254", 'W', "4", 100, 15, 254},
    {"W:4:100@0", 'W', "4", 100, {}, 0},  // the broadcast address
    {"W:4:4294967294", 'W', "4", 0xFFFFFFFEu, {}, {}},
    {"W:ABCDEFGH:0", 'W', "ABCDEFGH", 0, {}, {}},
    // Letter case is the driver's to judge.
    {"w:v:1", 'w', "v", 1, {}, {}},
    // The classic numbering counts from 1 after the table's digit.
    {"40001", 'W', "4", 0, {}, {}},
    {"400001", 'W', "4", 0, {}, {}},
    {"465536", 'W', "4", 65535, {}, {}},
    {"30001", 'W', "3", 0, {}, {}},
    {"10001", 'X', "1", 0, {}, {}},
    {"00001", 'X', "0", 0, {}, {}},
    {"09999", 'X', "0", 9998, {}, {}},
    {"40101.3@2", 'W', "4", 100, 3, 2},
};

TEST(ReferenceSyntax, AcceptedReferencesFillEveryField)
{
    for (const Accepted& c : AcceptedCases) {
        SCOPED_TRACE(c.text);
        const Reference r = ParseReference(c.text);
        EXPECT_EQ(r.area, c.area);
        EXPECT_EQ(r.typeName, c.type);
        EXPECT_EQ(r.offset, c.offset);
        // Optionals are compared whole, so an absent value does not pass for a zero.
        EXPECT_EQ(r.bit, c.bit);
        EXPECT_EQ(r.station, c.station);
    }
}

struct Refused {
    const char* text;
    const char* names;  // the part the message must name
};

// Several rows stand one step past an accepted limit: bit 16 after 15, station 255 after 254,
// 465537 after 465536. In W:4:1:2 the text after the second colon is taken whole as the offset, so
// the message quotes '1:2'.
const Refused RefusedCases[] = {
    {"W4100", "AREA:TYPE:OFFSET"},
    {"W:4", "AREA:TYPE:OFFSET"},
    {":4:1", "area is missing"},
    {"WW:4:1", "area 'WW'"},
    {"W::1", "type name is missing"},
    {"W:ABCDEFGHI:1", "longer than 8"},
    {"W:4:", "offset is missing"},
    {"W:4:abc", "offset 'abc'"},
    {"W:4:-1", "offset '-1'"},
    {"W:4:1:2", "offset '1:2'"},
    {"W:4:4294967295", "offset 4294967295 is out of range"},
    {"W:4:1.16", "bit 16 is out of range"},
    {"W:4:1.x", "bit 'x'"},
    {"W:4:1@255", "station 255 is out of range (1 to 254, or 0 to broadcast a write)"},
    {"W:4:1@", "station ''"},
    {"W:4:1@two", "station 'two'"},
    {"20001", "begins with 0 (coils), 1 (discrete inputs), 3 (input registers) or 4"},
    {"40000", "counts from 1 to 9999"},
    {"465537", "counts from 1 to 65536"},
    {"4001", "five or six digits"},
    {"4000001", "five or six digits"},
    {"00001.2", "a bit number needs a register"},
    {"40001@300", "station 300 is out of range"},
};

TEST(ReferenceSyntax, RefusedReferencesNameTheBadPart)
{
    for (const Refused& c : RefusedCases) {
        SCOPED_TRACE(c.text);
        try {
            (void)ParseReference(c.text);
            // Reached when nothing was thrown. It records the failure and lets the loop go on to
            // the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            EXPECT_EQ(error.status(), ExitStatus::BadInput);
            EXPECT_NE(std::string(error.what()).find(c.names), std::string::npos) << error.what();
        }
    }
}

// The text repeats the number as typed but without its station: 400101@3 gives 101 - 1 = 100 under
// the name 400101. W:4:0 means the same register as 40001 and still gives an empty text, since it
// was not written the classic way.
TEST(ReferenceSyntax, ClassicReferencesSayWhatTheyBecome)
{
    EXPECT_EQ(ClassicMapping(ParseReference("40001")), "40001 is W:4:0 (holding register 0)");
    EXPECT_EQ(ClassicMapping(ParseReference("400101@3")), "400101 is W:4:100 (holding register 100)");
    EXPECT_EQ(ClassicMapping(ParseReference("10001")), "10001 is X:1:0 (discrete input 0)");
    EXPECT_EQ(ClassicMapping(ParseReference("W:4:0")), "");
}

TEST(ReferenceSyntax, DescriptorCarriesFieldsAtTheDriversOffsets)
{
    const RegDescriptor d = ToDescriptor(ParseReference("X:ABCDEFGH:0x01020304.7@9"));
    // The raw bytes are checked, not the fields, because the driver reads the descriptor by
    // position and a moved field would still compare equal by name.
    uint8_t bytes[sizeof d];
    std::memcpy(bytes, &d, sizeof d);
    EXPECT_EQ(bytes[2], 'X');
    EXPECT_EQ(bytes[5], 9);
    EXPECT_EQ(bytes[6], 7);
    // The offset lies low byte first: 0x01020304 puts 0x04 in byte 8 and 0x01 in byte 11.
    EXPECT_EQ(bytes[8], 0x04);
    EXPECT_EQ(bytes[11], 0x01);
    EXPECT_EQ(std::memcmp(bytes + 16, "ABCDEFGH", 8), 0);  // eight characters, no terminator

    // No bit and no station: the markers the driver knows.
    const RegDescriptor plain = ToDescriptor(ParseReference("W:4:1"));
    EXPECT_EQ(plain.bit, NoBit);
    EXPECT_EQ(plain.station, 0);
    // The length is given because a string built from the literal alone would end before the zero
    // byte.
    EXPECT_EQ(std::string(plain.typeName, 2), std::string("4\0", 2));
}

}  // namespace
}  // namespace mbrtu::host
