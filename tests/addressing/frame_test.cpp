// The checks every translator shares: null pointers, the no-type marker, the
// missing offset, the area letters and the station rule, for each family.
#include <climits>

#include "addressing/translators.h"
#include "tests/addressing/translation_cases.h"

namespace mbrtu::test {
namespace {

struct Family {
    const char* name;
    std::u16string_view model;
    PlcParseAddressFn translator;  // what binding installs in slot 4
    std::string_view typeName;     // a name whose element number is the offset
    uint8_t kind;                  // the kind it gives
    bool keepsBit;                 // the descriptor's bit passes through
};

const Family Families[] = {
    {"generic", GenericModel, ParseGenericAddress, "4", KindHoldingRegister, true},
    {"TianHong", u"TianHong TH-01", ParseGenericAddress, "4", KindHoldingRegister, true},
    {"Emerson", EmersonModel, ParseEmersonAddress, "Y", KindCoil, true},
    {"megmeet", MegmeetModel, ParseEmersonAddress, "Y", KindCoil, true},
    {"Haiwell", HaiwellModel, ParseHaiwellAddress, "X", KindDiscreteInput, false},
};

constexpr uint8_t SomeBit = 20;  // beyond 15: no translator checks the range

RegAddressValue Want(const Family& f, char area, uint32_t element, uint8_t station = 1)
{
    return At(area, f.kind, element, f.keepsBit ? SomeBit : static_cast<uint8_t>(NoBit), station);
}

TEST(TranslatorFrame, BindingInstallsTheFamilysTranslator)
{
    for (const Family& f : Families) {
        BoundDevice d(f.model);
        ASSERT_TRUE(d.bound()) << f.name;
        EXPECT_EQ(d.device().ops().parseAddress, f.translator) << f.name;
    }
}

TEST(TranslatorFrame, StationRule)
{
    constexpr int Refused = -1;
    struct Row {
        const char* name;
        uint8_t named;
        int32_t defaultStation;
        int station;  // expected station byte, or Refused
    };
    const Row rows[] = {
        {"station 1 used as named", 1, 7, 1},
        {"station 254 used as named", 254, 7, 254},
        {"station 0 takes the default", 0, 7, 7},
        {"station 255 takes the default", 255, 7, 7},
        {"default 0", 0, 0, 0},
        {"default 255 gives station byte 0xFF", 0, 255, 0xFF},
        {"default 256 refuses station 0", 0, 256, Refused},
        {"default 256 refuses station 255", 255, 256, Refused},
        {"default 256 leaves station 1", 1, 256, 1},
        {"default 256 leaves station 254", 254, 256, 254},
        {"default 0x1FF refused, not cut to 0xFF", 0, 0x1FF, Refused},
        {"default INT32_MAX refused", 255, INT32_MAX, Refused},
        {"default -1 gives 0xFF", 0, -1, 0xFF},
        {"default -200 gives its low byte 0x38", 255, -200, 0x38},
        {"default INT32_MIN gives 0x00", 0, INT32_MIN, 0x00},
    };
    for (const Family& f : Families) {
        for (const Row& r : rows) {
            BoundDevice d(f.model, r.defaultStation);
            ASSERT_TRUE(d.bound());
            const RegAddressValue want = r.station == Refused ? InvalidAddress
                                                              : Want(f, 'W', 100, static_cast<uint8_t>(r.station));
            const RegAddressValue got = d.Parse(Descriptor('W', f.typeName, 100, r.named, SomeBit));
            EXPECT_EQ(got, want) << f.name << ", " << r.name << ": got " << Describe(got) << ", want " << Describe(want);
        }
    }
}

TEST(TranslatorFrame, AreaMarkerAndOffsetChecks)
{
    for (const Family& f : Families) {
        SCOPED_TRACE(f.name);
        BoundDevice d(f.model);
        const std::string_view name = f.typeName;
        ExpectTranslations(
            d, {
                   {"area X", Descriptor('X', name, 3, 0, SomeBit), Want(f, 'X', 3)},
                   {"area B", Descriptor('B', name, 3, 0, SomeBit), Want(f, 'B', 3)},
                   {"area W", Descriptor('W', name, 3, 0, SomeBit), Want(f, 'W', 3)},
                   {"area D", Descriptor('D', name, 3, 0, SomeBit), Want(f, 'D', 3)},
                   {"area w", Descriptor('w', name, 3, 0, SomeBit), InvalidAddress},
                   {"area x", Descriptor('x', name, 3, 0, SomeBit), InvalidAddress},
                   {"area b", Descriptor('b', name, 3, 0, SomeBit), InvalidAddress},
                   {"area d", Descriptor('d', name, 3, 0, SomeBit), InvalidAddress},
                   {"area A", Descriptor('A', name, 3, 0, SomeBit), InvalidAddress},
                   {"area zero byte", Descriptor('\0', name, 3, 0, SomeBit), InvalidAddress},
                   {"area W with the high bit set", Descriptor('\xD7', name, 3, 0, SomeBit), InvalidAddress},
                   {"offset 0", Descriptor('W', name, 0, 0, SomeBit), Want(f, 'W', 0)},
                   {"offset 0xFFFFFFFE", Descriptor('W', name, 0xFFFFFFFE, 0, SomeBit), Want(f, 'W', 0xFFFFFFFE)},
                   {"offset 0xFFFFFFFF", Descriptor('W', name, 0xFFFFFFFF, 0, SomeBit), InvalidAddress},
                   {"complete no-type marker", Descriptor('W', Bytes8("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), 3), InvalidAddress},
               });
    }
}

TEST(TranslatorFrame, NullPointersAreRefused)
{
    for (const Family& f : Families) {
        TestDevice device(f.model);
        const RegDescriptor descriptor = Descriptor('W', f.typeName, 3);
        EXPECT_EQ(f.translator(nullptr, &descriptor), InvalidAddress) << f.name;
        EXPECT_EQ(f.translator(&device.device(), nullptr), InvalidAddress) << f.name;
    }
}

TEST(TranslatorFrame, TranslatesWhetherOpenOrNot)
{
    for (const Family& f : Families) {
        SCOPED_TRACE(f.name);
        TestDevice device(f.model);
        const auto descriptor = std::make_unique<RegDescriptor>(Descriptor('D', f.typeName, 40, 9, SomeBit));
        const RegAddressValue want = Want(f, 'D', 40, 9);

        EXPECT_EQ(f.translator(&device.device(), descriptor.get()), want) << "never bound";
        EXPECT_TRUE(device.OnlyDriverFieldsChanged());
        EXPECT_EQ(device.device().isOpen, 0);

        ASSERT_EQ(device.Bind(), 1);
        EXPECT_EQ(device.Parse(*descriptor), want) << "open";
        ASSERT_EQ(device.Close(), 1);
        EXPECT_EQ(device.Parse(*descriptor), want) << "closed";
        EXPECT_TRUE(device.OnlyDriverFieldsChanged());
    }
}

}  // namespace
}  // namespace mbrtu::test
