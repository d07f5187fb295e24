// Value layouts: which element holds which half of a 32-bit value, by area and family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/errors.h"
#include "host/values/values.h"

namespace mbrtu::host {
namespace {

RegAddress Address(char area, uint8_t kind, uint8_t bit = NoBit)
{
    return RegAddress{1, static_cast<uint8_t>(area), kind, bit, 0};
}

struct Case {
    const char* name;
    char area;
    Family family;
    ValueType type;
    bool swap;
    std::string value;
    std::vector<uint16_t> elements;
};

TEST(ValueLayout, ThirtyTwoBitValuesLandInTheOrderTheDriverUses)
{
    const Case cases[] = {
        // The driver gives area D's values low half first.
        {"D u32", 'D', Family::Generic, ValueType::Default, false, "305419896", {0x5678, 0x1234}},
        {"D u32 swapped", 'D', Family::Generic, ValueType::U32, true, "305419896", {0x1234, 0x5678}},
        {"D f32", 'D', Family::Generic, ValueType::F32, false, "1.5", {0x0000, 0x3FC0}},
        {"D i32", 'D', Family::Generic, ValueType::I32, false, "-2", {0xFFFE, 0xFFFF}},
        // Registers of a word area come in wire order, high register first.
        {"W u32", 'W', Family::Generic, ValueType::U32, false, "305419896", {0x1234, 0x5678}},
        {"W u32 swapped", 'W', Family::Generic, ValueType::U32, true, "305419896", {0x5678, 0x1234}},
        // TianHong carries area D as plain registers.
        {"TianHong D", 'D', Family::TianHong, ValueType::Default, false, "0x0001", {0x0001}},
        {"TianHong D u32", 'D', Family::TianHong, ValueType::U32, false, "305419896", {0x1234, 0x5678}},
        {"W i16", 'W', Family::Generic, ValueType::I16, false, "-1", {0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.type = c.type;
        options.swapWords = c.swap;
        const Reference reference = ParseReference(std::string(1, c.area) + ":4:0");
        const Layout layout = ChooseLayout(options, reference, Address(c.area, KindHoldingRegister), c.family, true);
        const std::vector<uint16_t> elements = ParseValues(layout, {c.value});
        EXPECT_EQ(elements, c.elements);
        // And back, for reading.
        const std::vector<std::string> shown = FormatValues(layout, elements);
        ASSERT_EQ(shown.size(), 1u);
        if (c.type != ValueType::Default || c.area != 'D' || c.family != Family::TianHong) {
            EXPECT_EQ(ParseValues(layout, shown), c.elements);
        }
    }
}

TEST(ValueLayout, BitsAndTypesThatDoNotFitAreRefused)
{
    Options options;
    const Reference bitRef = ParseReference("W:4BIT:10.14");
    const Layout bits = ChooseLayout(options, bitRef, Address('W', KindHoldingRegister, 14), Family::Generic, true);
    EXPECT_EQ(bits.shape, Shape::Bits);
    EXPECT_EQ(ParseValues(bits, {"1", "0", "1"}), (std::vector<uint16_t>{1, 0, 1}));
    // Bits written inside registers run on into the next register.
    EXPECT_EQ(ValueReference(bits, bitRef, 2), "W:4BIT:11.0");
    EXPECT_THROW((void)ParseValues(bits, {"2"}), HostError);

    options.type = ValueType::U32;
    EXPECT_THROW((void)ChooseLayout(options, ParseReference("X:0:1"), Address('X', KindCoil), Family::Generic, false),
                 HostError);
    options.type = ValueType::U16;
    options.swapWords = true;
    EXPECT_THROW((void)ChooseLayout(options, ParseReference("W:4:1"), Address('W', KindHoldingRegister),
                                    Family::Generic, false),
                 HostError);

    Options plain;
    const Layout words = ChooseLayout(plain, ParseReference("W:4:1"), Address('W', KindHoldingRegister),
                                      Family::Generic, true);
    EXPECT_THROW((void)ParseValues(words, {"65536"}), HostError);
    EXPECT_THROW((void)ParseValues(words, {"-1"}), HostError);
    EXPECT_THROW((void)ParseValues(words, {"12a"}), HostError);
}

}  // namespace
}  // namespace mbrtu::host
