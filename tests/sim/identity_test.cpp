// The simulator's own answers to read device identification (43/14) and
// report server ID (17), byte for byte, CRC included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raw_line.h"
#include "sim/identity.h"

namespace mbrtu::testing {
namespace {

using namespace mbrtu::sim;

using Bytes = std::vector<uint8_t>;

// `head` followed by each object's number, length and text.
Bytes Objects(Bytes head, const std::vector<IdentityObject>& objects)
{
    for (const IdentityObject& o : objects) {
        head.push_back(o.id);
        // The length is a single byte, so a text must stay below 256 bytes. {6, "pump"} becomes 6,
        // 4, 'p', 'u', 'm', 'p'.
        head.push_back(static_cast<uint8_t>(o.value.size()));
        head.insert(head.end(), o.value.begin(), o.value.end());
    }
    return head;
}

// Holds objects of all three categories: basic (0 to 2), regular (6) and extended (0x80). The gap
// from 3 to 5 lets the cases ask for an object that is not there.
Identity Acme()
{
    Identity id;
    id.objects = {{0x00, "ACME"}, {0x01, "X-100"}, {0x02, "1.2"}, {0x06, "pump"}, {0x80, "serial 17"}};
    return id;
}

Bytes ReadId(uint8_t station, uint8_t code, uint8_t object) { return WithCrc({station, 0x2B, 0x0E, code, object}); }

TEST(SimIdentity, AnswersEachReadCodeByteForByte)
{
    const Identity acme = Acme();
    Identity basicOnly;
    basicOnly.objects = {{0x00, "V"}, {0x01, "P"}, {0x02, "R"}};
    Identity chunked = Acme();
    // At most two objects go into a reply, so a regular stream of four needs two requests.
    chunked.chunk = 2;
    // Three objects of 120 bytes: two fill the 246 bytes a reply has for them.
    Identity big;
    // Each object takes 2 + 120 = 122 bytes. Two take 244 of the 246, and the third has to wait
    // for the next request.
    big.objects = {{0x00, std::string(120, 'v')}, {0x01, std::string(120, 'p')}, {0x02, std::string(120, 'r')}};

    // In an answer the read code is followed by the conformity level, the more-follows flag (0xFF
    // or 0), the object to ask for next (0 when nothing follows) and the number of objects. A
    // refusal is the function with its top bit set, 0x2B | 0x80 = 0xAB, and the exception code.
    struct Case {
        const char* name;
        const Identity& identity;
        Bytes request;
        Bytes answer;  // without its CRC
    } cases[] = {
        // The conformity level is the highest category held (extended: 3), with individual access (0x80).
        {"basic stream", acme, ReadId(1, 1, 0),
         Objects({1, 0x2B, 0x0E, 1, 0x83, 0, 0, 3}, {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}})},
        {"regular stream", acme, ReadId(1, 2, 0),
         Objects({1, 0x2B, 0x0E, 2, 0x83, 0, 0, 4}, {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}, {6, "pump"}})},
        {"regular stream from object 6", acme, ReadId(1, 2, 6), Objects({1, 0x2B, 0x0E, 2, 0x83, 0, 0, 1}, {{6, "pump"}})},
        {"regular stream from an object it lacks starts at 0", acme, ReadId(1, 2, 4),
         Objects({1, 0x2B, 0x0E, 2, 0x83, 0, 0, 4}, {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}, {6, "pump"}})},
        {"extended stream", acme, ReadId(7, 3, 0x80), Objects({7, 0x2B, 0x0E, 3, 0x83, 0, 0, 1}, {{0x80, "serial 17"}})},
        {"extended stream asked from 0 starts at 0x80", acme, ReadId(7, 3, 0),
         Objects({7, 0x2B, 0x0E, 3, 0x83, 0, 0, 1}, {{0x80, "serial 17"}})},
        {"one object", acme, ReadId(1, 4, 6), Objects({1, 0x2B, 0x0E, 4, 0x83, 0, 0, 1}, {{6, "pump"}})},
        {"one object it lacks: illegal data address", acme, ReadId(1, 4, 5), {1, 0xAB, 0x02}},
        {"read code 0: illegal data value", acme, ReadId(1, 0, 0), {1, 0xAB, 0x03}},
        {"read code 5: illegal data value", acme, ReadId(1, 5, 0), {1, 0xAB, 0x03}},
        {"basic objects only: level 1", basicOnly, ReadId(1, 2, 0),
         Objects({1, 0x2B, 0x0E, 2, 0x81, 0, 0, 3}, {{0, "V"}, {1, "P"}, {2, "R"}})},
        {"two at a time, more follows from 2", chunked, ReadId(1, 2, 0),
         Objects({1, 0x2B, 0x0E, 2, 0x83, 0xFF, 0x02, 2}, {{0, "ACME"}, {1, "X-100"}})},
        {"two at a time, the rest from 2", chunked, ReadId(1, 2, 2),
         Objects({1, 0x2B, 0x0E, 2, 0x83, 0, 0, 2}, {{2, "1.2"}, {6, "pump"}})},
        {"what does not fit follows", big, ReadId(1, 1, 0),
         Objects({1, 0x2B, 0x0E, 1, 0x81, 0xFF, 0x02, 2}, {big.objects[0], big.objects[1]})},
        {"the last one alone", big, ReadId(1, 1, 2), Objects({1, 0x2B, 0x0E, 1, 0x81, 0, 0, 1}, {big.objects[2]})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes answer = IdentificationAnswer(c.identity, c.request);
        EXPECT_EQ(answer, WithCrc(c.answer));
        // The answer already carries its CRC, so this holds the whole frame to the 256 bytes RTU
        // allows.
        EXPECT_LE(answer.size(), 256u);
    }
}

TEST(SimIdentity, ReportServerIdCarriesTheBasicObjects)
{
    Identity none;
    Identity longText;
    // Joined with spaces the texts would be 244 + 1 + 244 + 1 + 1 = 491 bytes, far more than one
    // frame takes.
    longText.objects = {{0, std::string(244, 'v')}, {1, std::string(244, 'p')}, {2, "r"}};
    // The count covers the ID, the run indicator and the text: 2 + 249 = 251. The text kept is 244
    // 'v', the space and four 'p', and the frame ends at 3 + 251 + 2 = 256 bytes.
    Bytes cut{3, 0x11, 251, 3, 0xFF};
    cut.insert(cut.end(), 244, 'v');
    cut.insert(cut.end(), {' ', 'p', 'p', 'p', 'p'});

    struct Case {
        const char* name;
        // The Acme() temporary in the table lives as long as the array, because it is bound to
        // this reference inside braces. A constructor for Case would end that and leave the
        // reference dangling.
        const Identity& identity;
        uint8_t station;
        // The station comes twice, as the address and as the server's ID. "ACME X-100 1.2" is 14
        // bytes, so its count is 16.
        Bytes answer;  // without its CRC
    } cases[] = {
        {"without an identity", none, 1, {1, 0x11, 11, 1, 0xFF, 'm', 'b', 'r', 't', 'u', '-', 's', 'i', 'm'}},
        {"vendor, product and revision",
         Acme(),
         9,
         {9, 0x11, 16, 9, 0xFF, 'A', 'C', 'M', 'E', ' ', 'X', '-', '1', '0', '0', ' ', '1', '.', '2'}},
        // Station, function, count, ID and run indicator leave 249 bytes of text in 256.
        {"cut to fit one frame", longText, 3, cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServerIdAnswer(c.identity, c.station), WithCrc(c.answer));
    }
}

// Hostile identities for the host's tests: \xNN gives any byte, a NUL and a
// comma included, \\ a backslash; a backslash that begins neither is refused.
TEST(SimIdentity, ObjectTextCarriesAnyByteByItsHexEscape)
{
    using namespace std::string_literals;
    // The typed texts are raw strings, so their backslashes reach the parser untouched. An
    // expected text with a NUL inside needs the s suffix, or it would end at the NUL.
    struct Case {
        const char* typed;
        bool parsed;
        std::string vendor;
    } const cases[] = {
        {R"(\x1b[2J,P,1)", true, "\x1b[2J"},
        {R"(A\x00B\x2cC,P,1)", true, "A\0B,C"s},
        {R"(\x9B\xfF,P,1)", true, "\x9b\xff"},
        {R"(C:\\dir,P,1)", true, "C:\\dir"},
        {R"(bad\q,P,1)", false, ""},
        {R"(cut\x1,P,1)", false, ""},
        {R"(end\,P,1)", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Identity id;
        std::string error;
        EXPECT_EQ(ParseIdentity(c.typed, id, error), c.parsed) << error;
        // After a refusal only the result is checked; nothing is asked of what id then holds.
        if (c.parsed) {
            // Stops the test before the index below can go wrong. It also shows that a comma given
            // as \x2c belongs to the text and does not start another object.
            ASSERT_EQ(id.objects.size(), 3u);
            EXPECT_EQ(id.objects[0].value, c.vendor);
        }
    }
    Identity id;
    std::string error;
    ASSERT_TRUE(ParseIdentityObject(R"(0x80=\x07\x00)", id, error)) << error;
    // Two bytes are expected, the NUL included. at() throws if no object was added, where [] would
    // read past the end.
    EXPECT_EQ(id.objects.at(0).value, "\x07\0"s);
}

}  // namespace
}  // namespace mbrtu::testing
