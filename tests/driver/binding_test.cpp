// Binding a host device object through PLC_Init, and closing it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "access/entries.h"
#include "addressing/translators.h"
#include "driver/binding.h"
#include "driver/model_family.h"
#include "tests/support/test_device.h"

namespace mbrtu {
namespace {

using test::Event;
using test::TestDevice;
using test::TheLog;

// One model name as the host would give it, and the family that DetectModelFamily() must find in
// it.
struct FamilyCase {
    std::u16string model;
    ModelFamily family;
};

TEST(ModelFamily, PrefixesWithoutRegardToCase)
{
    // Each family name appears whole, in mixed case, and cut one letter short. The cut forms and
    // the one with a leading space must fall back to FamilyGeneric, so a match needs the full
    // prefix, starting at the first unit.
    const FamilyCase cases[] = {
        {u"Haiwell", FamilyHaiwell},
        {u"HAIWELL C-series", FamilyHaiwell},
        {u"haiwelL", FamilyHaiwell},
        {u"Haiwel", FamilyGeneric},  // cut short
        {u"TianHong", FamilyTianHong},
        {u"tIANhONG PLC", FamilyTianHong},
        {u"TianHon", FamilyGeneric},
        {u"Emerson EC20", FamilyEmerson},
        {u"MEGMEET", FamilyEmerson},
        {u"megmee", FamilyGeneric},
        {u"Modbus RTU", FamilyGeneric},
        {u"", FamilyGeneric},
        {u" Haiwell", FamilyGeneric},
        // Only ASCII letters fold: U+0130 (dotted capital I) is not "i".
        {u"Ha\u0130well", FamilyGeneric},
    };
    for (const auto& c : cases) {
        TestDevice d(c.model);
        // The name is narrowed unit by unit for the failure message only; U+0130 loses its high
        // byte there and prints as the character 0x30, a zero digit.
        EXPECT_EQ(DetectModelFamily(d.device()), c.family) << std::string(c.model.begin(), c.model.end());
    }
}

TEST(ModelFamily, ComparisonStaysInsideTheModelNameField)
{
    // A model name that fills the field without a terminator.
    TestDevice d;
    // With every unit set to H there is no zero to stop at, so a comparison that looks for a
    // terminator would run on past the field.
    for (auto& unit : d.device().modelName) unit = u'H';
    EXPECT_EQ(DetectModelFamily(d.device()), FamilyGeneric);
    // Eight characters more than the field can hold, handed over with an explicit length; the
    // expected answer is false.
    const char longPrefix[ModelNameUnits + 8] = {};
    EXPECT_FALSE(ModelNameStartsWith(d.device(), std::span<const char>(longPrefix, sizeof longPrefix)));
}

// Holds just the two slots that differ between families; the other slots are checked against fixed
// values for each case.
struct SlotsCase {
    std::u16string model;
    PlcReadWriteFn readWrite;
    PlcParseAddressFn parseAddress;
};

TEST(Binding, InstallsTheFamilysTable)
{
    // TianHong alone gets a different transfer function and keeps the generic parser. Haiwell and
    // Emerson replace only the parser, and megmeet shares Emerson's. The one-based model name
    // still gets the generic parser.
    const SlotsCase cases[] = {
        {u"Modbus RTU", PLC_ReadWrite, ParseGenericAddress},
        {u"Haiwell", PLC_ReadWrite, ParseHaiwellAddress},
        {u"TIANHONG", PLC_ReadWriteDoubled, ParseGenericAddress},
        {u"Emerson", PLC_ReadWrite, ParseEmersonAddress},
        {u"megmeet", PLC_ReadWrite, ParseEmersonAddress},
        {u"ModBus RTU Slave(All Fuction OneBaseAddress)", PLC_ReadWrite, ParseGenericAddress},
    };
    for (const auto& c : cases) {
        TestDevice d(c.model);
        d.device().opTableSize = 0x1000;  // larger than ours: still nine slots
        // Called once the test has finished writing as the host and before Bind(), so that the
        // later check for driver-only changes starts from the host's final bytes.
        d.HostWrote();
        ASSERT_EQ(d.Bind(), 1);
        const DriverOpTable& ops = d.ops();
        EXPECT_EQ(ops.close, PLC_Close);
        EXPECT_EQ(ops.nop1, PLC_Nop1);
        EXPECT_EQ(ops.nop2, PLC_Nop2);
        EXPECT_EQ(ops.readWrite, c.readWrite);
        EXPECT_EQ(ops.parseAddress, c.parseAddress);
        for (auto slot : ops.unused) EXPECT_EQ(slot, nullptr);
        // The size word belongs to the host: binding reads it but must leave it at 0x1000.
        EXPECT_EQ(d.device().opTableSize, 0x1000u);
        EXPECT_EQ(d.device().isOpen, 1);
        EXPECT_EQ(d.device().initDone, 1);
        ASSERT_NE(d.device().privateBlock, nullptr);
        EXPECT_EQ(std::memcmp(d.device().privateBlock, "\0\0\0\0\0\0\0\0", 8), 0);
        EXPECT_TRUE(d.OnlyDriverFieldsChanged());
        // Binding may leave something in the log only for the family with doubled transfers; the
        // exact event is checked in its own test below.
        EXPECT_TRUE(TheLog().empty() || c.readWrite == PLC_ReadWriteDoubled);
    }
}

// Each family's full table, and the slots its replacements go to whatever the
// host's table size says.
struct FamilyTableCase {
    std::u16string model;
    DriverOpTable full;
    // True for a slot that is written even when the host's table size ends before it. Index 3 is
    // readWrite and index 4 is parseAddress.
    std::array<bool, DriverOpSlots> storedAnyway;
};

// Reads slot i as raw bytes, because the slots have different function pointer types and cannot be
// indexed as one array. It relies on the slots standing one after another without gaps, and on i
// being below DriverOpSlots.
const void* Slot(const DriverOpTable& table, std::size_t i)
{
    const void* slot = nullptr;
    std::memcpy(&slot, reinterpret_cast<const uint8_t*>(&table) + i * sizeof slot, sizeof slot);
    return slot;
}

TEST(Binding, ShortHostTablesReceiveTheFirstSlotsOnly)
{
    constexpr std::array<bool, DriverOpSlots> none{};
    constexpr std::array<bool, DriverOpSlots> slot3{false, false, false, true};
    constexpr std::array<bool, DriverOpSlots> slot4{false, false, false, false, true};
    const FamilyTableCase families[] = {
        {u"Modbus RTU", {PLC_Close, PLC_Nop1, PLC_Nop2, PLC_ReadWrite, ParseGenericAddress, {}}, none},
        {u"Haiwell", {PLC_Close, PLC_Nop1, PLC_Nop2, PLC_ReadWrite, ParseHaiwellAddress, {}}, slot4},
        {u"TianHong", {PLC_Close, PLC_Nop1, PLC_Nop2, PLC_ReadWriteDoubled, ParseGenericAddress, {}}, slot3},
        {u"Emerson", {PLC_Close, PLC_Nop1, PLC_Nop2, PLC_ReadWrite, ParseEmersonAddress, {}}, slot4},
        {u"megmeet", {PLC_Close, PLC_Nop1, PLC_Nop2, PLC_ReadWrite, ParseEmersonAddress, {}}, slot4},
    };
    // A pointer made of the host's fill bytes, which is what a slot nobody wrote must still
    // contain.
    void* untouched = nullptr;
    std::memset(&untouched, test::HostPattern, sizeof untouched);
    for (const auto& f : families) {
        // The size word and 0 to 9 slots of four bytes each.
        for (uint32_t size = 4; size <= 40; size += 4) {
            // Four bytes are the size word itself and the rest is whole slots: size 4 copies none,
            // size 16 copies three and size 40 copies all nine.
            const std::size_t copied = (size - 4) / 4;
            const std::string where = std::string(f.model.begin(), f.model.end()) + ", size " + std::to_string(size);
            TestDevice d(f.model);
            d.device().opTableSize = size;
            d.HostWrote();
            ASSERT_EQ(d.Bind(), 1) << where;
            for (std::size_t i = 0; i < DriverOpSlots; ++i) {
                // A slot holds our entry if the size covers it or the family stores it regardless.
                // For TianHong at size 12, slots 0 and 1 are copied, slot 2 keeps the fill
                // pattern, and slot 3 still receives PLC_ReadWriteDoubled.
                const void* expected = i < copied || f.storedAnyway[i] ? Slot(f.full, i) : untouched;
                EXPECT_EQ(Slot(d.ops(), i), expected) << where << ", slot " << i;
            }
            EXPECT_EQ(d.device().opTableSize, size) << where;
            EXPECT_TRUE(d.OnlyDriverFieldsChanged()) << where;
            d.device().ops.close = PLC_Close;  // so the fixture can close it
        }
    }
}

TEST(Binding, SizesThatEndInsideASlotAreRefusedAndChangeNothing)
{
    // Sizes 0, 1 and 3 do not even cover the size word; 5, 23 and 38 leave 1, 3 and 2 bytes of an
    // unfinished slot. TianHong is used because its binding also stores a slot regardless of size
    // and sets the line speed, so either step taken before the size check would show.
    for (uint32_t size : {0u, 1u, 3u, 5u, 23u, 38u}) {
        TestDevice d(u"TianHong");
        d.device().opTableSize = size;
        d.HostWrote();
        EXPECT_EQ(d.Bind(), 0) << size;
        EXPECT_TRUE(d.OnlyDriverFieldsChanged());
        EXPECT_EQ(d.device().isOpen, 0);
        EXPECT_EQ(d.device().privateBlock, nullptr);
        const auto* ops = reinterpret_cast<const uint8_t*>(&d.device().ops);
        for (std::size_t i = 0; i < sizeof(DriverOpTable); ++i) ASSERT_EQ(ops[i], test::HostPattern);
        EXPECT_TRUE(TheLog().empty());
    }
}

TEST(Binding, OpenDeviceIsRefusedUntilClosed)
{
    TestDevice d;
    ASSERT_EQ(d.Bind(), 1);
    void* const block = d.device().privateBlock;
    // Clearing one slot makes a marker: if the refused call copied the table again, PLC_Nop1 would
    // reappear here.
    d.device().ops.nop1 = nullptr;  // a second PLC_Init must not touch the table
    EXPECT_EQ(d.Bind(), 0);
    EXPECT_EQ(d.device().ops.nop1, nullptr);
    // The block must be the same one, since replacing it would lose the first allocation.
    EXPECT_EQ(d.device().privateBlock, block);

    // Closing releases the private block and clears isOpen, but keeps initDone and the table, so
    // the close entry is still there for a second call.
    EXPECT_EQ(d.Close(), 1);
    EXPECT_EQ(d.device().isOpen, 0);
    EXPECT_EQ(d.device().privateBlock, nullptr);
    EXPECT_EQ(d.device().initDone, 1);
    EXPECT_EQ(d.device().ops.close, PLC_Close);
    EXPECT_EQ(d.Close(), 1);  // a second close frees nothing
    EXPECT_EQ(d.device().initDone, 1);

    // After a close the device can be bound again, and the slot cleared above is filled anew,
    // which shows that the whole copy runs again.
    EXPECT_EQ(d.Bind(), 1);
    EXPECT_EQ(d.device().ops.nop1, PLC_Nop1);
}

TEST(Binding, CloseLeavesStationBitsAndHostBytes)
{
    TestDevice d;
    // Set before binding, so the bit has to survive both PLC_Init and PLC_Close.
    d.SetStationBit(7, true);
    ASSERT_EQ(d.Bind(), 1);
    ASSERT_EQ(d.Close(), 1);
    EXPECT_TRUE(d.StationBit(7));
    EXPECT_TRUE(d.OnlyDriverFieldsChanged());
}

TEST(Binding, NullDevice)
{
    // Each entry point answers 0 for a null device, while the two no-operation entries answer 1
    // for a real one even before it is bound.
    EXPECT_EQ(PLC_Init(nullptr, 0), 0);
    EXPECT_EQ(PLC_Close(nullptr, 0), 0);
    EXPECT_EQ(PLC_Nop1(nullptr, 1, 2), 0);
    EXPECT_EQ(PLC_Nop2(nullptr, 1, 2), 0);
    TestDevice d;
    EXPECT_EQ(PLC_Nop1(&d.device(), 1, 2), 1);
    EXPECT_EQ(PLC_Nop2(&d.device(), 1, 2), 1);
    EXPECT_TRUE(TheLog().empty());
}

TEST(Binding, TianHongSetsTheLineSpeedOnThePortsHandle)
{
    TestDevice d(u"TianHong");
    ASSERT_EQ(d.Bind(), 1);
    // The whole log is compared, so a second event or a different speed fails the test too.
    const std::vector<Event> expected{{Event::LineSpeed, {}, TianHongLineSpeed}};
    EXPECT_EQ(TheLog(), expected) << test::Describe(TheLog());
    EXPECT_EQ(test::ThePlatform().lastHandle, reinterpret_cast<uintptr_t>(d.port().port()->commHandle));
}

TEST(Binding, TianHongBindsWhenTheLineStateCannotBeRead)
{
    TestDevice d(u"TianHong");
    // Changed after the device is built but before Bind(). An unreadable line state costs only the
    // speed change: nothing is logged, yet binding succeeds and the doubled transfer function is
    // installed.
    test::ThePlatform().lineStateReadable = false;
    EXPECT_EQ(d.Bind(), 1);
    EXPECT_TRUE(TheLog().empty());
    EXPECT_EQ(d.device().ops.readWrite, PLC_ReadWriteDoubled);
}

TEST(Binding, TableImageIsFortyBytesOfOurOperations)
{
    // Forty bytes are the four of the size word plus nine slots of four. The image carries the
    // generic entries; a family's replacements are not part of it.
    const DriverTableImage image = DriverTable();
    EXPECT_EQ(image.size, 40u);
    EXPECT_EQ(image.ops.readWrite, PLC_ReadWrite);
    EXPECT_EQ(image.ops.parseAddress, ParseGenericAddress);
}

TEST(LoadNotification, ReasonCodes)
{
    // Codes 0 to 3 are accepted and 4 is the first one refused. The largest 32-bit value is tried
    // as well because a signed comparison would see it as -1 and let it through.
    EXPECT_EQ(LoadNotification(0), 1);
    EXPECT_EQ(LoadNotification(1), 1);
    EXPECT_EQ(LoadNotification(2), 1);
    EXPECT_EQ(LoadNotification(3), 1);
    EXPECT_EQ(LoadNotification(4), 0);
    EXPECT_EQ(LoadNotification(0xFFFFFFFF), 0);
}

}  // namespace
}  // namespace mbrtu
