// Value layouts: which element holds which half of a 32-bit value, by area and family;
// every type in every byte order, and the values refused before anything is sent.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/commands/read_items.h"
#include "host/report/all_orders.h"
#include "host/report/reading_cells.h"
#include "host/values/byte_order.h"
#include "host/values/values.h"

namespace mbrtu::host {
namespace {

// Builds the address by hand, so the layout tests need neither a driver nor a session. Without a
// bit it stands for a whole element. The area is cast because braces refuse a narrowing conversion
// from char where char is signed.
RegAddress Address(char area, uint8_t kind, uint8_t bit = NoBit)
{
    return RegAddress{1, static_cast<uint8_t>(area), kind, bit, 0};
}

// Used by the first test alone; most tests below declare a Case of their own, which hides this one
// inside them.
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
    // 305419896 is 0x12345678, so its high half is 0x1234 and its low half 0x5678. Area D lists
    // the low half first and a swap turns that round; area W does the reverse. 1.5 as f32 is
    // 0x3FC00000, and -2 is 0xFFFFFFFE, whose low half 0xFFFE therefore leads in area D.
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
        LayoutChoices options;
        options.type = c.type;
        options.swapWords = c.swap;
        const Reference reference = ParseReference(std::string(1, c.area) + ":4:0");
        // The last argument says that the layout is for a write. The address and the family, not
        // the text of the reference alone, decide how area D is laid out: with TianHong it is laid
        // out like area W.
        const Layout layout = ChooseLayout(options, reference, Address(c.area, KindHoldingRegister), c.family, true);
        const std::vector<uint16_t> elements = ParseValues(layout, {c.value});
        EXPECT_EQ(elements, c.elements);
        // And back, for reading.
        const std::vector<std::string> shown = FormatValues(layout, elements);
        ASSERT_EQ(shown.size(), 1u);
        // The text read back is parsed again and compared as registers, since one number can be
        // written in several ways. The condition is false for a single row, TianHong's area D
        // without a type, whose text is not put through this.
        if (c.type != ValueType::Default || c.area != 'D' || c.family != Family::TianHong) {
            EXPECT_EQ(ParseValues(layout, shown), c.elements);
        }
    }
}

TEST(ValueLayout, BitsAndTypesThatDoNotFitAreRefused)
{
    LayoutChoices options;
    const Reference bitRef = ParseReference("W:4BIT:10.14");
    const Layout bits = ChooseLayout(options, bitRef, Address('W', KindHoldingRegister, 14), Family::Generic, true);
    EXPECT_EQ(bits.shape, Shape::Bits);
    // Each bit takes an element of its own that holds 0 or 1; the bits are not packed into a
    // register at this stage.
    EXPECT_EQ(ParseValues(bits, {"1", "0", "1"}), (std::vector<uint16_t>{1, 0, 1}));
    // Bits written inside registers run on into the next register.
    EXPECT_EQ(ValueReference(bits, bitRef, 2), "W:4BIT:11.0");
    // A bit takes 0 or 1 and nothing else; 2 is refused instead of being cut to its lowest bit or
    // read as "on".
    EXPECT_THROW((void)ParseValues(bits, {"2"}), HostError);

    // The same options are changed step by step from here on. A coil is one bit and cannot carry
    // 32.
    options.type = ValueType::U32;
    EXPECT_THROW((void)ChooseLayout(options, ParseReference("X:0:1"), Address('X', KindCoil), Family::Generic, false),
                 HostError);
    // A u16 is a single register, so there are no two words to swap. The request is refused and
    // not quietly ignored.
    options.type = ValueType::U16;
    options.swapWords = true;
    EXPECT_THROW((void)ChooseLayout(options, ParseReference("W:4:1"), Address('W', KindHoldingRegister), Family::Generic,
                                    false),
                 HostError);

    // Fresh choices, because `options` still asks for swapped words, which a plain register would
    // refuse before any value was parsed.
    LayoutChoices plain;
    const Layout words = ChooseLayout(plain, ParseReference("W:4:1"), Address('W', KindHoldingRegister), Family::Generic, true);
    // A register without a type takes 0 to 65535: 65536 is one too many, and -1 is not wrapped to
    // 0xFFFF. The text must be a number to its end, so "12a" is not read as 12.
    EXPECT_THROW((void)ParseValues(words, {"65536"}), HostError);
    EXPECT_THROW((void)ParseValues(words, {"-1"}), HostError);
    EXPECT_THROW((void)ParseValues(words, {"12a"}), HostError);
}

// The layout of a holding register for a write, on the generic family, through the same
// ChooseLayout the commands' choices go through. A combination it refuses throws here, while a
// test's table is still being built. `stringRegisters` matters for str and stays 0 for the rest.
Layout WordLayout(ValueType type, std::optional<ByteOrder> order = {}, int stringRegisters = 0, char area = 'W')
{
    LayoutChoices options;
    options.type = type;
    options.order = order;
    options.stringRegisters = stringRegisters;
    const Reference reference = ParseReference(std::string(1, area) + ":4:0");
    return ChooseLayout(options, reference, Address(area, KindHoldingRegister), Family::Generic, true);
}

// The one text serves both directions, so it has to be spelled exactly as a read shows it:
// "3.4028235e+38", with the plus sign.
struct OrderCase {
    ValueType type;
    ByteOrder order;
    const char* text;  // as typed, and as shown when read back
    std::vector<uint16_t> registers;
};

// A is the most significant byte of a 32-bit value. 0x01020304 becomes 0102 0304 in ABCD, 0304
// 0102 in CDAB, 0201 0403 in BADC and 0403 0201 in DCBA. So CDAB turns round the registers, BADC
// the bytes within each, and DCBA both. For 64 bits the same holds over four registers: CDAB
// reverses all four and does not swap them in pairs.
constexpr auto ABCD = ByteOrder::ABCD;
constexpr auto CDAB = ByteOrder::CDAB;
constexpr auto BADC = ByteOrder::BADC;
constexpr auto DCBA = ByteOrder::DCBA;

TEST(ValueTypes, KnownVectorsInEveryByteOrderWriteAndReadBack)
{
    // -123456 is 0xFFFE1DC0; with the bytes of each register swapped that is FEFF C01D. -2 in 64
    // bits ends in FE, which DCBA moves to the very front, giving FEFF first. The byte patterns
    // differ in each position where they can, because a value such as 0 would pass in any order.
    const OrderCase cases[] = {
        // 123456.0 as f32 is 0x47F12000.
        {ValueType::F32, ABCD, "123456", {0x47F1, 0x2000}},
        {ValueType::F32, CDAB, "123456", {0x2000, 0x47F1}},
        {ValueType::F32, BADC, "123456", {0xF147, 0x0020}},
        {ValueType::F32, DCBA, "123456", {0x0020, 0xF147}},
        // 123456.0 as f64 is 0x40FE240000000000.
        {ValueType::F64, ABCD, "123456", {0x40FE, 0x2400, 0x0000, 0x0000}},
        {ValueType::F64, CDAB, "123456", {0x0000, 0x0000, 0x2400, 0x40FE}},
        {ValueType::F64, BADC, "123456", {0xFE40, 0x0024, 0x0000, 0x0000}},
        {ValueType::F64, DCBA, "123456", {0x0000, 0x0000, 0x0024, 0xFE40}},
        // 0x0102030405060708: every byte tells where it went.
        {ValueType::U64, ABCD, "72623859790382856", {0x0102, 0x0304, 0x0506, 0x0708}},
        {ValueType::U64, CDAB, "72623859790382856", {0x0708, 0x0506, 0x0304, 0x0102}},
        {ValueType::U64, BADC, "72623859790382856", {0x0201, 0x0403, 0x0605, 0x0807}},
        {ValueType::U64, DCBA, "72623859790382856", {0x0807, 0x0605, 0x0403, 0x0201}},
        {ValueType::I64, ABCD, "-2", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE}},
        {ValueType::I64, DCBA, "-2", {0xFEFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {ValueType::I32, BADC, "-123456", {0xFEFF, 0xC01D}},
        {ValueType::U32, CDAB, "305419896", {0x5678, 0x1234}},
        // The ends of each range are taken.
        {ValueType::I64, ABCD, "-9223372036854775808", {0x8000, 0x0000, 0x0000, 0x0000}},
        {ValueType::U64, ABCD, "18446744073709551615", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {ValueType::F32, ABCD, "3.4028235e+38", {0x7F7F, 0xFFFF}},
        {ValueType::F64, CDAB, "-0.1", {0x999A, 0x9999, 0x9999, 0xBFB9}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::string(TypeName(c.type)) + " " + ByteOrderName(c.order) + " " + c.text);
        // One layout serves the write and the read, so an error made in the same way in both
        // directions would cancel out. The fixed registers in the table rule that out.
        const Layout layout = WordLayout(c.type, c.order);
        EXPECT_EQ(ParseValues(layout, {c.text}), c.registers);
        // Compared as text and not as a number, so that a lost digit or another spelling shows.
        EXPECT_EQ(FormatValues(layout, c.registers), std::vector<std::string>{c.text});
    }
}

TEST(ValueTypes, AreaDValuesComeLowHalfFirstInEveryOrder)
{
    // The driver hands area D's registers over as 32-bit values, low half first.
    LayoutChoices options;
    options.type = ValueType::F32;
    const Reference reference = ParseReference("D:4:0");
    for (const ByteOrder order : AllByteOrders) {
        SCOPED_TRACE(ByteOrderName(order));
        options.order = order;
        const Layout layout = ChooseLayout(options, reference, Address('D', KindHoldingRegister), Family::Generic, true);
        std::vector<uint16_t> wire(2);
        // Gives the registers as they go over the wire in this order; area D then holds the two
        // the other way round. For ABCD the wire has 47F1 2000 and the elements are 2000 47F1; for
        // DCBA it has 0020 F147 and the elements are F147 0020. An order's name thus means the
        // same bytes on the wire in both areas.
        SplitValue(order, 0x47F12000, wire);
        EXPECT_EQ(ParseValues(layout, {"123456"}), (std::vector<uint16_t>{wire[1], wire[0]}));
        EXPECT_EQ(FormatValues(layout, {wire[1], wire[0]}), std::vector<std::string>{"123456"});
    }
}

TEST(ValueTypes, StringsAndBcd)
{
    // `number` is whether the value counts as numeric. It belongs to the value and not to the
    // type: two rows with the same BCD layout differ in it.
    struct Case {
        Layout layout;
        const char* written;  // nullptr: read only
        std::vector<uint16_t> registers;
        const char* shown;
        bool number;
    };
    // "AB C" is 41 42 20 43, which leaves the third register 0. "PUMP" fills its two registers
    // with no room for a NUL, so none is required at the end. In the escaped row the NUL stands
    // before the B and is part of the text; only what follows the last other character is padding.
    // In BCD each hex digit is a decimal one, so 1234 is 0x1234, and A or B is no digit.
    const Case cases[] = {
        // Two characters a register, high byte first, padded with NULs.
        {WordLayout(ValueType::Str, {}, 3), "AB C", {0x4142, 0x2043, 0x0000}, "AB C", false},
        {WordLayout(ValueType::Str, {}, 2), "PUMP", {0x5055, 0x4D50}, "PUMP", false},
        {WordLayout(ValueType::Str, {}, 2), "", {0x0000, 0x0000}, "", false},
        {WordLayout(ValueType::Str, {}, 1), "OK", {0x4F4B}, "OK", false},
        // Trailing spaces and NULs are padding; what is not printable shows escaped.
        {WordLayout(ValueType::Str, {}, 3), nullptr, {0x4849, 0x2020, 0x2000}, "HI", false},
        {WordLayout(ValueType::Str, {}, 2), nullptr, {0x4101, 0x0042}, "A\\x01\\x00B", false},
        {WordLayout(ValueType::Bcd), "1234", {0x1234}, "1234", true},
        {WordLayout(ValueType::Bcd), "7", {0x0007}, "7", true},
        {WordLayout(ValueType::Bcd), "9999", {0x9999}, "9999", true},
        // A register that holds no BCD number says so, as text.
        {WordLayout(ValueType::Bcd), nullptr, {0x12AB}, "bad BCD 0x12AB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Skipped where the registers hold what a write would not produce, such as spaces used as
        // padding, so there is no text to start from.
        if (c.written != nullptr) EXPECT_EQ(ParseValues(c.layout, {c.written}), c.registers);
        const std::vector<TypedValue> values = DecodeValues(c.layout, c.registers);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(ValueText(values[0]), c.shown);
        EXPECT_EQ(NumericValue(values[0]), c.number);
    }
    // A string value steps its reference by its registers.
    EXPECT_EQ(ValueReference(WordLayout(ValueType::Str, {}, 3), ParseReference("W:4:10"), 2), "W:4:16");
}

// What every output shows of a value read: its text and whether JSON takes
// it as a number, unscaled and times a tag's scale, which multiplies the
// value's number once.
TEST(TypedValues, EachTypeReadsAsItsTextAndScalesAsANumber)
{
    LayoutChoices none;
    const Layout bits = ChooseLayout(none, ParseReference("X:0:0"), Address('X', KindCoil), Family::Generic, false);
    // `shown` has one text for each value, so a layout of one register can give three from three
    // registers. Without a scale the decoded values are shown as they are.
    struct Case {
        const char* name;
        Layout layout;
        std::vector<uint16_t> registers;
        std::optional<double> scale;
        std::vector<std::string> shown;
        bool number;
    };
    // 0xFFFB is -5 as i16, and times -0.5 it is 2.5. BCD 0x0016 is 16 and not 22, so twice that is
    // 32. In CDAB the registers 0002 0001 are 0x00010002, or 65538, which times 0.001 is 65.538.
    // In BADC FFFF FEFF is 0xFFFFFFFE, or -2. NaN and infinity are numeric values although their
    // texts are words, whereas hex is shown as text.
    const Case cases[] = {
        {"u16", WordLayout(ValueType::U16), {1234}, {}, {"1234"}, true},
        {"u16 scaled", WordLayout(ValueType::U16), {1234}, 0.1, {"123.4"}, true},
        {"u16 values scaled", WordLayout(ValueType::U16), {1, 2, 3}, 2.5, {"2.5", "5", "7.5"}, true},
        {"i16 by a negative scale", WordLayout(ValueType::I16), {0xFFFB}, -0.5, {"2.5"}, true},
        {"bits", bits, {1, 0}, {}, {"1", "0"}, true},
        {"bits scaled", bits, {1, 0}, 3, {"3", "0"}, true},
        {"hex", WordLayout(ValueType::Hex), {0x00FF}, {}, {"0x00FF"}, false},
        {"bcd scaled", WordLayout(ValueType::Bcd), {0x0016}, 2, {"32"}, true},
        // Text is no number: a scale leaves it as it is.
        {"bad bcd scaled", WordLayout(ValueType::Bcd), {0x12AB}, 2, {"bad BCD 0x12AB"}, false},
        {"str", WordLayout(ValueType::Str, {}, 2), {0x5055, 0x4D50}, {}, {"PUMP"}, false},
        // Whole numbers beyond a double's 53 bits stay exact while unscaled.
        {"u64 largest", WordLayout(ValueType::U64), {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {}, {"18446744073709551615"}, true},
        {"i64 smallest DCBA",
         WordLayout(ValueType::I64, DCBA),
         {0x0000, 0x0000, 0x0000, 0x0080},
         {},
         {"-9223372036854775808"},
         true},
        {"u64 scaled", WordLayout(ValueType::U64), {0x0000, 0x0000, 0x0000, 0x0007}, 0.5, {"3.5"}, true},
        {"u32 CDAB scaled", WordLayout(ValueType::U32, CDAB), {0x0002, 0x0001}, 0.001, {"65.538"}, true},
        {"i32 BADC", WordLayout(ValueType::I32, BADC), {0xFFFF, 0xFEFF}, {}, {"-2"}, true},
        // An f32 is the decimal its text shows: 0.1 times 10 is 1, not 1.0000000149011612.
        {"f32", WordLayout(ValueType::F32), {0x3DCC, 0xCCCD}, {}, {"0.1"}, true},
        {"f32 scaled", WordLayout(ValueType::F32), {0x3DCC, 0xCCCD}, 10, {"1"}, true},
        {"f32 CDAB", WordLayout(ValueType::F32, CDAB), {0x2000, 0x47F1}, {}, {"123456"}, true},
        {"f32 NaN scaled", WordLayout(ValueType::F32), {0x7FC0, 0x0000}, 2, {"nan"}, true},
        {"f32 infinity by a negative scale", WordLayout(ValueType::F32), {0x7F80, 0x0000}, -1, {"-inf"}, true},
        {"f64 scaled", WordLayout(ValueType::F64), {0x3FF8, 0x0000, 0x0000, 0x0000}, 4, {"6"}, true},
        {"f64 values", WordLayout(ValueType::F64), {0x3FF8, 0, 0, 0, 0xC000, 0, 0, 0}, {}, {"1.5", "-2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TypedValue> values = DecodeValues(c.layout, c.registers);
        // The scale is applied once to each decoded value and not to the registers, so the byte
        // order is already settled. A scale that is not set is skipped and not treated as 1, which
        // keeps a whole number exact.
        if (c.scale) {
            for (TypedValue& value : values) value = Scaled(value, *c.scale);
        }
        std::vector<std::string> shown;
        for (const TypedValue& value : values) {
            shown.push_back(ValueText(value));
            EXPECT_EQ(NumericValue(value), c.number) << shown.back();
        }
        EXPECT_EQ(shown, c.shown);
    }
    // The number a chart draws is the one the text shows.
    const std::vector<uint16_t> tenth{0x3DCC, 0xCCCD};
    const std::vector<TypedValue> single = DecodeValues(WordLayout(ValueType::F32), tenth);
    // 0x3DCCCCCD widened to a double is 0.10000000149011612, which is not equal to 0.1. The exact
    // comparison holds only if the number is taken from the f32's shortest text.
    EXPECT_EQ(NumberOf(single.front()), 0.1);
    EXPECT_EQ(NumberOf(Scaled(single.front(), 10)), 1.0);
    const std::vector<uint16_t> ok{0x4F4B};
    // Text has no number to give, not even 0, so a chart cannot take a string for a measured
    // value.
    EXPECT_EQ(NumberOf(DecodeValues(WordLayout(ValueType::Str, {}, 1), ok).front()), std::nullopt);
}

// The decimals a scale gives a whole number: those of its shortest decimal
// text, none where that passes a double's digits.
TEST(TagValues, AScaleGivesTheDecimalsOfItsShortestText)
{
    // 0.25 has two decimals; the sign does not count, so -0.01 has two as well. Whole scales have
    // none, however large. A third is written with sixteen digits after the point and 1e-16 needs
    // sixteen places; both are past the limit of 15 and give no answer, while 1e-15 still gives
    // 15.
    const std::pair<double, std::optional<int>> cases[] = {
        {0.01, 2},
        {0.5, 1},
        {2, 0},
        {0.001, 3},
        {0.25, 2},
        {0.1, 1},
        {-0.01, 2},
        {1e-5, 5},
        {100, 0},
        {1e308, 0},
        {1.5, 1},
        {0.125, 3},
        {1e-15, 15},
        {1.0 / 3, std::nullopt},
        {1e-16, std::nullopt},
    };
    for (const auto& [scale, decimals] : cases) EXPECT_EQ(ScaleDecimals(scale), decimals) << scale;
}

// A tag's values as every output shows them: times the scale, to the
// decimals it gives (or the tag's own), the JSON number the same text, and
// the number a chart draws the one the text says.
TEST(TagValues, ScaledValuesAreShownToTheirDecimals)
{
    LayoutChoices none;
    const Layout coil = ChooseLayout(none, ParseReference("X:0:0"), Address('X', KindCoil), Family::Generic, false);
    // A whole register of which one bit is the value. The layout is put together by hand: it
    // starts as a u16 and is then turned into bits, with the bit to pick. The coil above is the
    // other kind of bit, with an element to itself.
    Layout registerBit = WordLayout(ValueType::U16);
    registerBit.shape = Shape::Bits;
    registerBit.registerBit = 3;
    // `decimals` is what the tag asks for, `shownDecimals` what comes out of that and the scale.
    // Unset in the second means that the value keeps the digits it has.
    struct Case {
        const char* name;
        Layout layout;
        std::vector<uint16_t> registers;
        std::optional<double> scale;
        std::optional<int> decimals;  // the tag's decimals column
        const char* shown;
        double number;  // NaN: none
        std::optional<int> shownDecimals;
    };
    // NaN marks the rows with no finite number to expect. It cannot be compared with ==, as it is
    // not equal even to itself, so the loop asks with isnan.
    const double none_ = std::nan("");
    // 786 times 0.01 is 7.86; with one decimal it shows 7.9, with none 8. A zero times -0.01 is
    // minus zero and -1 times 0.001 rounds to it, yet both show "0.00" without a sign. The scale
    // gives its decimals to whole numbers, BCD and bits; an f32 or f64 gets a fixed count only
    // from the tag itself. The largest u64 gains a ".0" and keeps all its digits, which a pass
    // through a double would lose.
    const Case cases[] = {
        {"0.01 gives two", WordLayout(ValueType::U16), {785}, 0.01, {}, "7.85", 7.85, 2},
        {"zeros kept", WordLayout(ValueType::U16), {800}, 0.01, {}, "8.00", 8, 2},
        {"0.5 gives one", WordLayout(ValueType::U16), {148}, 0.5, {}, "74.0", 74, 1},
        {"2 gives none", WordLayout(ValueType::U16), {7}, 2, {}, "14", 14, 0},
        {"0.001 gives three", WordLayout(ValueType::U16), {1234}, 0.001, {}, "1.234", 1.234, 3},
        {"0.25 gives two", WordLayout(ValueType::U16), {3}, 0.25, {}, "0.75", 0.75, 2},
        {"negative", WordLayout(ValueType::I16), {0xFFFB}, 0.01, {}, "-0.05", -0.05, 2},
        {"zero by a negative scale", WordLayout(ValueType::U16), {0}, -0.01, {}, "0.00", 0, 2},
        {"rounds to zero", WordLayout(ValueType::I16), {0xFFFF}, 0.001, 2, "0.00", 0, 2},
        {"u32 scaled", WordLayout(ValueType::U32), {0xFFFF, 0xFFFF}, 0.001, {}, "4294967.295", 4294967.295, 3},
        {"bcd scaled", WordLayout(ValueType::Bcd), {0x0785}, 0.01, {}, "7.85", 7.85, 2},
        {"bad bcd stays text", WordLayout(ValueType::Bcd), {0x12AB}, 0.01, {}, "bad BCD 0x12AB", none_, 2},
        // The tag's own decimals over the scale's.
        {"fewer decimals", WordLayout(ValueType::U16), {786}, 0.01, 1, "7.9", 7.9, 1},
        {"more decimals", WordLayout(ValueType::U16), {785}, 0.01, 4, "7.8500", 7.85, 4},
        {"none", WordLayout(ValueType::U16), {786}, 0.01, 0, "8", 8, 0},
        {"unscaled", WordLayout(ValueType::U16), {20}, {}, 2, "20.00", 20, 2},
        {"a whole number stays exact",
         WordLayout(ValueType::U64),
         {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
         {},
         1,
         "18446744073709551615.0",
         18446744073709551615.0,
         1},
        {"an f32 to its decimals", WordLayout(ValueType::F32), {0x3DCC, 0xCCCD}, {}, 3, "0.100", 0.1, 3},
        // A floating-point number keeps its digits, without a product's binary noise.
        {"f32 scaled", WordLayout(ValueType::F32), {0x3DCC, 0xCCCD}, 3, {}, "0.3", 0.3, std::nullopt},
        {"f32 by a scale with decimals", WordLayout(ValueType::F32), {0x3DCC, 0xCCCD}, 0.5, {}, "0.05", 0.05, std::nullopt},
        {"f64 scaled", WordLayout(ValueType::F64), {0x4001, 0x9999, 0x9999, 0x999A}, 10, {}, "22", 22, std::nullopt},
        {"f32 NaN scaled", WordLayout(ValueType::F32), {0x7FC0, 0x0000}, 2, {}, "nan", none_, std::nullopt},
        {"unscaled u16", WordLayout(ValueType::U16), {785}, {}, {}, "785", 785, std::nullopt},
        // Bits stay 0 and 1; scaled, they are numbers.
        {"a bit of a register", registerBit, {141}, {}, {}, "1", 1, std::nullopt},
        {"the bit clear", registerBit, {0xFFF7}, {}, {}, "0", 0, std::nullopt},
        {"coil scaled", coil, {1}, 0.5, {}, "0.5", 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the layout, the registers, the scale and the decimals are set; the rest of the item
        // keeps its defaults.
        ReadItem item;
        item.layout = c.layout;
        item.elements = c.registers;
        item.scale = c.scale;
        item.decimals = c.decimals;
        // Scale and decimals are both applied in here from the item, so the test does not scale
        // the values itself as the one above does.
        const std::vector<TypedValue> values = ShownValues(item);
        ASSERT_EQ(values.size(), 1u);
        const Cell cell = ValueCell(values.front());
        EXPECT_EQ(cell.text, c.shown);
        // JSON and CSV carry the text the table shows, as a number where it is one.
        EXPECT_EQ(cell.number, !std::isnan(c.number) || std::string(c.shown) == "nan");
        const std::optional<double> number = NumberOf(values.front());
        // Two kinds of row meet here: text, which gives no number at all, and a NaN read from the
        // device, which gives one that is NaN. Either is accepted.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(!number || std::isnan(*number));
        } else {
            // Compared exactly, so the number must be the one the text names and not the product
            // before rounding: 7.9 for 786 times 0.01 at one decimal, where the product is 7.86.
            EXPECT_EQ(number, c.number);
        }
        // The tag's own decimals come first, then those of the scale. They belong to the item and
        // not to the value, so the register with bad BCD still reports 2 although its text has no
        // decimals.
        EXPECT_EQ(ShownDecimals(item), c.shownDecimals);
        // False in each row, the NaN among them: the device sent that one and the scale did not
        // make it.
        EXPECT_FALSE(ScaledOutOfRange(item));
        // The reading is built from the same item and must agree with the separate calls above, in
        // its decimals and in its text.
        const Reading reading = ReadingOf(item, 1, ReadMoment{});
        EXPECT_EQ(reading.decimals, c.shownDecimals);
        EXPECT_EQ(ValuesText(reading.values), c.shown);
    }
}

// A scale that takes a number out of a double's range leaves nothing to
// show: the read fails; a device's own infinity or NaN is what it holds.
TEST(TagValues, AScaledValueOutOfRangeFailsTheRead)
{
    struct Case {
        const char* name;
        Layout layout;
        std::vector<uint16_t> registers;
        double scale;
        bool outOfRange;
    };
    // A double ends near 1.8e308, so 148 or -5 times 1e308 is out of range while 1 times it fits.
    // In the row of two values 0 stays 0 and 2 does not fit; one such value is enough to fail the
    // read. The infinity and the NaN were there before the scale was applied and do not count, and
    // text is not scaled at all.
    const Case cases[] = {
        {"1e308", WordLayout(ValueType::U16), {148}, 1e308, true},
        {"negative", WordLayout(ValueType::I16), {0xFFFB}, 1e308, true},
        {"an f64 past the range", WordLayout(ValueType::F64), {0x7FEF, 0xFFFF, 0xFFFF, 0xFFFF}, 10, true},
        {"of two values, one", WordLayout(ValueType::U16), {0, 2}, 1e308, true},
        {"zero", WordLayout(ValueType::U16), {0}, 1e308, false},
        {"within range", WordLayout(ValueType::U16), {1}, 1e308, false},
        {"f32 infinity", WordLayout(ValueType::F32), {0x7F80, 0x0000}, 2, false},
        {"f32 NaN", WordLayout(ValueType::F32), {0x7FC0, 0x0000}, 1e308, false},
        {"text", WordLayout(ValueType::Bcd), {0x12AB}, 1e308, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadItem item;
        item.layout = c.layout;
        item.elements = c.registers;
        item.scale = c.scale;
        EXPECT_EQ(ScaledOutOfRange(item), c.outOfRange);
    }
}

TEST(ValueTypes, ValuesOutOfTheTypesRangeAreRefused)
{
    struct Case {
        Layout layout;
        const char* text;
        const char* message;
    };
    // Most rows are one past an end: 65536, -32769, 2147483648. 1e-50 is below the smallest f32
    // above zero, about 1.4e-45, and would become 0. Two registers hold four characters, so
    // "ABCDE" is one too many. The two bytes of the accented letter would fit, and are refused for
    // what they are, not for their length. Four BCD digits end at 9999.
    const Case cases[] = {
        {WordLayout(ValueType::U16), "65536", "out of range for an unsigned 16-bit number (0 to 65535)"},
        {WordLayout(ValueType::I16), "-32769", "out of range"},
        {WordLayout(ValueType::U32), "4294967296", "out of range"},
        {WordLayout(ValueType::I32), "2147483648", "out of range"},
        {WordLayout(ValueType::I32), "-2147483649", "out of range"},
        {WordLayout(ValueType::U64), "18446744073709551616", "out of range"},
        {WordLayout(ValueType::U64), "-1", "out of range"},
        {WordLayout(ValueType::I64), "9223372036854775808", "out of range"},
        {WordLayout(ValueType::I64), "-9223372036854775809", "out of range"},
        // Never sent as infinity or as zero.
        {WordLayout(ValueType::F32), "3.5e38", "out of range for f32"},
        {WordLayout(ValueType::F32), "-1e39", "out of range for f32"},
        {WordLayout(ValueType::F32), "1e-50", "too small for f32"},
        {WordLayout(ValueType::F64), "1e309", "out of range for f64"},
        {WordLayout(ValueType::F64), "1.5x", "is not a number"},
        {WordLayout(ValueType::Str, {}, 2), "ABCDE", "is 5 characters long; str:2 holds at most 4"},
        {WordLayout(ValueType::Str, {}, 2), "\xC3\xA9", "not printable ASCII"},
        {WordLayout(ValueType::Bcd), "10000", "out of range"},
        {WordLayout(ValueType::Bcd), "-1", "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)ParseValues(c.layout, {c.text});
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            // Bad input and no other status, because the value is refused before there is any
            // exchange with a device.
            EXPECT_EQ(error.status(), ExitStatus::BadInput);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // Typed as such, infinity and NaN are meant.
    EXPECT_EQ(ParseValues(WordLayout(ValueType::F32), {"inf"}), (std::vector<uint16_t>{0x7F80, 0x0000}));
}

TEST(ValueTypes, OrdersAndTypesThatDoNotFitTheReferenceAreRefused)
{
    struct Case {
        const char* name;
        char area;
        uint8_t kind;
        ValueType type;
        std::optional<ByteOrder> order;
        bool swapWords;
        bool allOrders;
        bool writing;
        const char* message;
    };
    // --swap-words stands for CDAB, so it contradicts BADC. All orders at once only make sense for
    // showing a value: a write needs one order, and naming one along with all of them is a
    // contradiction as well. A u16, a string and a bit have no order to choose.
    const Case cases[] = {
        {"order on u16", 'W', KindHoldingRegister, ValueType::U16, BADC, false, false, false, "--order needs a 32- or 64-bit"},
        {"order on str", 'W', KindHoldingRegister, ValueType::Str, CDAB, false, false, false, "--order needs"},
        {"order on bits", 'X', KindCoil, ValueType::Default, CDAB, false, false, false, "single bits"},
        {"two orders", 'W', KindHoldingRegister, ValueType::U32, BADC, true, false, false, "--swap-words is --order CDAB"},
        {"64 bits in D", 'D', KindHoldingRegister, ValueType::F64, {}, false, false, false, "area D carries 32-bit values"},
        {"str in D", 'D', KindHoldingRegister, ValueType::Str, {}, false, false, false, "read its registers in area W"},
        {"all orders written", 'W', KindHoldingRegister, ValueType::U32, {}, false, true, true, "a write takes one --order"},
        {"all orders of u16", 'W', KindHoldingRegister, ValueType::U16, {}, false, true, false, "--all-orders needs"},
        {"all orders and one", 'W', KindHoldingRegister, ValueType::U32, ABCD, false, true, false, "leave out --order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutChoices options;
        options.type = c.type;
        // Set in every row, so that a str is refused for its order or its area and not for lacking
        // a length.
        options.stringRegisters = 2;
        options.order = c.order;
        options.swapWords = c.swapWords;
        options.allOrders = c.allOrders;
        // The text has ":4:" even in the coil row. The kind of register comes from the address
        // passed beside it.
        const Reference reference = ParseReference(std::string(1, c.area) + ":4:0");
        try {
            (void)ChooseLayout(options, reference, Address(c.area, c.kind), Family::Generic, c.writing);
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // --swap-words and --order CDAB say the same.
    LayoutChoices same;
    // Two ways of asking for one order are taken together; only a second order that differs is
    // refused, as in the row above with BADC.
    same.type = ValueType::U32;
    same.swapWords = true;
    same.order = CDAB;
    EXPECT_EQ(ChooseLayout(same, ParseReference("W:4:0"), Address('W', KindHoldingRegister), Family::Generic, false).order,
              CDAB);
}

TEST(ValueTypes, AllOrdersShowsOneValueInEachOrderSideBySide)
{
    LayoutChoices options;
    // The type is left open, so the table shows the registers as each of the 32-bit types. The
    // layout is chosen for a read, because a write with all orders is refused.
    options.allOrders = true;
    const Reference reference = ParseReference("W:4:10");
    const Layout layout = ChooseLayout(options, reference, Address('W', KindHoldingRegister), Family::Generic, false);
    // 123456.0 kept BADC.
    const Table table = AllOrdersTable(layout, reference, {0xF147, 0x0020, 0x0001, 0x0000}, false);
    EXPECT_EQ(table.columns, (std::vector<std::string>{"reference", "type", "ABCD", "CDAB", "BADC", "DCBA"}));
    ASSERT_EQ(table.rows.size(), 6u);  // u32, i32 and f32 for each of the two values
    // The three rows of a value share its reference. The second value begins two registers on, so
    // its rows, 3 to 5, carry W:4:12.
    EXPECT_EQ(table.rows[0][0].text, "W:4:10");
    EXPECT_EQ(table.rows[0][1].text, "u32");
    // Columns 2 to 5 are the four orders. Read as ABCD, the registers are 0xF1470020, which is
    // 4047962144 as u32 and, less 4294967296, -247005152 as i32.
    EXPECT_EQ(table.rows[0][2].text, "4047962144");
    EXPECT_EQ(table.rows[1][2].text, "-247005152");
    EXPECT_EQ(table.rows[2][1].text, "f32");
    // Column 4 is BADC: swapping the bytes of F147 0020 gives 0x47F12000, which is 123456.0 as
    // f32. This is the column in which a reader would recognise the value.
    EXPECT_EQ(table.rows[2][4].text, "123456");
    EXPECT_EQ(table.rows[3][0].text, "W:4:12");
    EXPECT_EQ(table.rows[3][3].text, "1");  // 0x0001 0x0000 read CDAB

    // With a type named, the table has one row for each value instead of three. The four registers
    // make up a single f64.
    options.type = ValueType::F64;
    const Layout wide = ChooseLayout(options, reference, Address('W', KindHoldingRegister), Family::Generic, false);
    const Table doubles = AllOrdersTable(wide, reference, {0x0000, 0x0000, 0x0024, 0xFE40}, true);
    ASSERT_EQ(doubles.rows.size(), 1u);
    // Column 5 is DCBA: with all eight bytes reversed, the registers are 0x40FE240000000000, the
    // same 123456.
    EXPECT_EQ(doubles.rows[0][5].text, "123456");
}

}  // namespace
}  // namespace mbrtu::host
