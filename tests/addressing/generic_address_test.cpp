// Generic translation: kinds from the type name's prefix or first byte, and
// the one-based model that lowers every element number by one.
#include "tests/addressing/translation_cases.h"

namespace mbrtu::test {
namespace {

TEST(GenericAddress, KindFromPrefixOrFirstByte)
{
    BoundDevice d(GenericModel);
    ExpectTranslations(d, {
                              {"0 coils", Descriptor('X', "0", 7, 0, 3), At('X', '0', 7, 3)},
                              {"1 discrete inputs", Descriptor('X', "1", 7), At('X', '1', 7)},
                              {"2 is served by nothing but translates", Descriptor('W', "2", 7), At('W', '2', 7)},
                              {"3 input registers", Descriptor('W', "3", 7), At('W', '3', 7)},
                              {"4 holding registers, bit copied", Descriptor('W', "4", 100, 1, 5), At('W', '4', 100, 5)},
                              {"4 with trailing text", Descriptor('W', "4xyz", 100), At('W', '4', 100)},
                              {"4BIT holding registers, bit copied", Descriptor('X', "4BIT", 16, 0, 3), At('X', '4', 16, 3)},
                              {"4BIT with suffix", Descriptor('X', "4BITS", 16), At('X', '4', 16)},
                              {"W5", Descriptor('W', "W5", 1), At('W', '5', 1)},
                              {"W50 begins with W5", Descriptor('W', "W50", 1), At('W', '5', 1)},
                              {"W5X begins with W5", Descriptor('W', "W5X", 1), At('W', '5', 1)},
                              {"W6", Descriptor('W', "W6", 1), At('W', '6', 1)},
                              {"W15", Descriptor('W', "W15", 1), At('W', 'F', 1)},
                              {"W150 begins with W15", Descriptor('W', "W150", 1), At('W', 'F', 1)},
                              {"W16", Descriptor('W', "W16", 1), At('W', 'G', 1)},
                              {"W1 matches no prefix: kind W", Descriptor('W', "W1", 1), At('W', 'W', 1)},
                              {"W17 matches no prefix: kind W", Descriptor('W', "W17", 1), At('W', 'W', 1)},
                              {"Lamp station status", Descriptor('X', "Lamp", 0, 2), At('X', KindStationStatus, 0, NoBit, 2)},
                              {"Lamp1 begins with Lamp", Descriptor('X', "Lamp1", 4), At('X', KindStationStatus, 4)},
                              {"lamp is case-sensitive", Descriptor('X', "lamp", 4), At('X', 0x6C, 4)},
                              {"LAMP is case-sensitive", Descriptor('X', "LAMP", 4), At('X', 0x4C, 4)},
                              {"4bit is just kind 4", Descriptor('X', "4bit", 4, 0, 9), At('X', '4', 4, 9)},
                              {"empty name gives kind 0x00", Descriptor('W', "", 4), At('W', 0x00, 4)},
                              {"lower-case letter as kind", Descriptor('W', "q", 4), At('W', 'q', 4)},
                              {"bit 20 copied unchecked", Descriptor('W', "4", 4, 0, 20), At('W', '4', 4, 20)},
                              {"bit 0xFF copied", Descriptor('W', "4", 4, 0, 0xFF), At('W', '4', 4, 0xFF)},
                              {"first four bytes 0xFF, rest zero: not the marker",
                               Descriptor('W', Bytes8("\xFF\xFF\xFF\xFF\0\0\0\0"), 4), At('W', KindStationStatus, 4)},
                              {"seven bytes 0xFF, then A: not the marker",
                               Descriptor('W',
                                          Bytes8("\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                                 "A"),
                                          4),
                               At('W', KindStationStatus, 4)},
                              {"eight characters fill the field", Descriptor('W', "4BITABCD", 4), At('W', '4', 4)},
                              {"eight characters, no prefix", Descriptor('W', "ABCDEFGH", 4), At('W', 'A', 4)},
                          });
}

TEST(GenericAddress, TianHongDevicesTranslateGenerically)
{
    BoundDevice d(u"TianHong TH-01");
    ExpectTranslations(d, {
                              {"offset kept", Descriptor('W', "4", 100), At('W', '4', 100)},
                              {"offset 0 kept", Descriptor('D', "3", 0), At('D', '3', 0)},
                              {"Lamp", Descriptor('X', "Lamp", 0), At('X', KindStationStatus, 0)},
                          });
}

TEST(GenericAddress, OneBasedModelLowersElementNumbers)
{
    BoundDevice d(OneBasedModel);
    ExpectTranslations(d, {
                              {"offset 1 is element 0", Descriptor('W', "4", 1), At('W', '4', 0)},
                              {"offset 100 is element 99", Descriptor('W', "4", 100), At('W', '4', 99)},
                              {"offset 0 wraps to 0xFFFFFFFF", Descriptor('W', "4", 0), At('W', '4', 0xFFFFFFFF)},
                              {"offset 0xFFFFFFFE", Descriptor('W', "4", 0xFFFFFFFE), At('W', '4', 0xFFFFFFFD)},
                              {"offset 0xFFFFFFFF still refused", Descriptor('W', "4", 0xFFFFFFFF), InvalidAddress},
                              {"coils", Descriptor('X', "0", 10), At('X', '0', 9)},
                              {"4BIT", Descriptor('X', "4BIT", 10, 0, 2), At('X', '4', 9, 2)},
                              {"unserved kinds are lowered too", Descriptor('W', "W15", 10), At('W', 'F', 9)},
                              {"Lamp offset 0 kept", Descriptor('X', "Lamp", 0), At('X', KindStationStatus, 0)},
                              {"Lamp offset 5 kept", Descriptor('X', "Lamp", 5), At('X', KindStationStatus, 5)},
                              {"first byte 0xFF is station status, kept",
                               Descriptor('X',
                                          Bytes8("\xFF"
                                                 "ABC\0\0\0\0"),
                                          5),
                               At('X', KindStationStatus, 5)},
                              {"area check still applies", Descriptor('w', "4", 1), InvalidAddress},
                          });
}

TEST(GenericAddress, OneBasedModelNameMatching)
{
    struct Row {
        const char* name;
        std::u16string_view model;
        bool oneBased;
    };
    const Row rows[] = {
        {"exact", OneBasedModel, true},
        {"lower case", u"modbus rtu slave(all fuction onebaseaddress)", true},
        {"upper case", u"MODBUS RTU SLAVE(ALL FUCTION ONEBASEADDRESS)", true},
        {"suffix after the name", u"ModBus RTU Slave(All Fuction OneBaseAddress) V2", true},
        {"suffix with no space", u"ModBus RTU Slave(All Fuction OneBaseAddress)x", true},
        {"full 72 units, no terminator", u"ModBus RTU Slave(All Fuction OneBaseAddress)0123456789012345678901234567", true},
        {"cut short before the closing parenthesis", u"ModBus RTU Slave(All Fuction OneBaseAddress", false},
        {"cut short to the start", u"ModBus RTU Slave", false},
        {"spelled Function", u"ModBus RTU Slave(All Function OneBaseAddress)", false},
        {"space instead of parenthesis", u"ModBus RTU Slave All Fuction OneBaseAddress)", false},
        {"one character different", u"ModBus RTU Slave(All Fuction OneBaseAddresS]", false},
        {"leading space", u" ModBus RTU Slave(All Fuction OneBaseAddress)", false},
        {"plain generic", GenericModel, false},
        {"empty", u"", false},
    };
    for (const Row& r : rows) {
        BoundDevice d(r.model);
        ASSERT_TRUE(d.bound()) << r.name;
        const RegAddressValue want = At('W', '4', r.oneBased ? 99 : 100);
        const RegAddressValue got = d.Parse(Descriptor('W', "4", 100));
        EXPECT_EQ(got, want) << r.name << ": got " << Describe(got) << ", want " << Describe(want);
    }
}

}  // namespace
}  // namespace mbrtu::test
