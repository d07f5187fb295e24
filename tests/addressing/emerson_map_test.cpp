// Emerson and megmeet register names: every row of the family's map, the
// names it rejects, the area it replaces and the wrapping element numbers.
#include "tests/addressing/translation_cases.h"

namespace mbrtu::test {
namespace {

constexpr uint8_t Coil = KindCoil;
constexpr uint8_t Holding = KindHoldingRegister;

// Offset 5 in area B everywhere, so that a base, a doubling or a replaced
// area shows in the element number or the area byte.
std::vector<Case> MapRows()
{
    return {
        // One character.
        {"D", Descriptor('B', "D", 5), At('W', Holding, 5)},
        {"R", Descriptor('B', "R", 5), At('W', Holding, 13005)},
        {"X", Descriptor('B', "X", 5), At('B', Coil, 1205)},
        {"Y", Descriptor('B', "Y", 5), At('B', Coil, 5)},
        {"Z", Descriptor('B', "Z", 5), At('B', Holding, 8505)},
        {"A rejected", Descriptor('B', "A", 5), InvalidAddress},
        {"C alone rejected", Descriptor('B', "C", 5), InvalidAddress},
        {"d rejected", Descriptor('B', "d", 5), InvalidAddress},
        // Two characters.
        {"C0", Descriptor('B', "C0", 5), At('B', Coil, 9205)},
        {"C1", Descriptor('B', "C1", 5), At('B', Coil, 9749)},
        {"CW", Descriptor('B', "CW", 5), At('B', Holding, 9505)},
        {"C2", Descriptor('B', "C2", 5), At('B', Coil, 5)},
        {"Cw", Descriptor('B', "Cw", 5), At('B', Coil, 5)},
        {"M0", Descriptor('B', "M0", 5), At('B', Coil, 2005)},
        {"M1", Descriptor('B', "M1", 5), At('B', Coil, 9957)},
        {"MX", Descriptor('B', "MX", 5), At('B', Coil, 5)},
        {"S0", Descriptor('B', "S0", 5), At('B', Coil, 6005)},
        {"S1", Descriptor('B', "S1", 5), At('B', Coil, 29981)},
        {"SM as two characters", Descriptor('B', "SM", 5), At('B', Coil, 5)},
        {"T0", Descriptor('B', "T0", 5), At('B', Coil, 8005)},
        {"T1", Descriptor('B', "T1", 5), At('B', Coil, 10749)},
        {"TW as two characters", Descriptor('B', "TW", 5), At('B', Coil, 5)},
        {"AB rejected", Descriptor('B', "AB", 5), InvalidAddress},
        {"DD rejected", Descriptor('B', "DD", 5), InvalidAddress},
        {"cw rejected", Descriptor('B', "cw", 5), InvalidAddress},
        // Three characters.
        {"CW0 doubled", Descriptor('B', "CW0", 5), At('B', Holding, 9310)},
        {"CW1 doubled", Descriptor('B', "CW1", 5), At('B', Holding, 9498)},
        {"CWX", Descriptor('B', "CWX", 5), At('B', Holding, 5)},
        {"CX0 rejected", Descriptor('B', "CX0", 5), InvalidAddress},
        {"C00 rejected", Descriptor('B', "C00", 5), InvalidAddress},
        {"SM0", Descriptor('B', "SM0", 5), At('B', Coil, 4405)},
        {"SM1", Descriptor('B', "SM1", 5), At('B', Coil, 29749)},
        {"SMX", Descriptor('B', "SMX", 5), At('B', Coil, 5)},
        {"SD0", Descriptor('B', "SD0", 5), At('B', Holding, 8005)},
        {"SD1", Descriptor('B', "SD1", 5), At('B', Holding, 11749)},
        {"SDX", Descriptor('B', "SDX", 5), At('B', Holding, 5)},
        {"SX0 rejected", Descriptor('B', "SX0", 5), InvalidAddress},
        {"TW0", Descriptor('B', "TW0", 5), At('B', Holding, 9005)},
        {"TW1", Descriptor('B', "TW1", 5), At('B', Holding, 10749)},
        {"TWX", Descriptor('B', "TWX", 5), At('B', Holding, 5)},
        {"TX0 rejected", Descriptor('B', "TX0", 5), InvalidAddress},
        {"ABC any other first character", Descriptor('B', "ABC", 5), At('B', Coil, 5)},
        {"cw0 is an unlisted name", Descriptor('B', "cw0", 5), At('B', Coil, 5)},
        {"DW0 is an unlisted name", Descriptor('B', "DW0", 5), At('B', Coil, 5)},
        // Other lengths.
        {"empty name", Descriptor('B', "", 5), At('B', Coil, 5)},
        {"four characters", Descriptor('B', "CW00", 5), At('B', Coil, 5)},
        {"eight characters fill the field", Descriptor('B', "SD0SD0SD", 5), At('B', Coil, 5)},
        {"first four bytes 0xFF: a four-byte name", Descriptor('B', Bytes8("\xFF\xFF\xFF\xFF\0\0\0\0"), 5), At('B', Coil, 5)},
        {"seven bytes 0xFF, then A: an eight-byte name",
         Descriptor('B',
                    Bytes8("\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                           "A"),
                    5),
         At('B', Coil, 5)},
        {"bytes after the first zero are not part of the name", Descriptor('B', Bytes8("R\0CW0\0\0\0"), 5),
         At('W', Holding, 13005)},
    };
}

TEST(EmersonMap, EveryNameOnBothModelNames)
{
    for (std::u16string_view model :
         {EmersonModel, MegmeetModel, std::u16string_view(u"EMERSON"), std::u16string_view(u"MegMeet")}) {
        BoundDevice d(model);
        ExpectTranslations(d, MapRows());
    }
}

TEST(EmersonMap, AreaReplacementAndBitByte)
{
    BoundDevice d(EmersonModel);
    ExpectTranslations(d, {
                              {"D replaces area X", Descriptor('X', "D", 5), At('W', Holding, 5)},
                              {"D replaces area D", Descriptor('D', "D", 5), At('W', Holding, 5)},
                              {"D replaces a lower-case x", Descriptor('x', "D", 5), At('W', Holding, 5)},
                              {"R replaces a lower-case x", Descriptor('x', "R", 5), At('W', Holding, 13005)},
                              {"Z keeps area X: bits in holding registers", Descriptor('X', "Z", 5), At('X', Holding, 8505)},
                              {"Z with a lower-case x is refused", Descriptor('x', "Z", 5), InvalidAddress},
                              {"CW0 in area X", Descriptor('X', "CW0", 5), At('X', Holding, 9310)},
                              {"bit 3 passes", Descriptor('W', "CW0", 5, 0, 3), At('W', Holding, 9310, 3)},
                              {"bit 20 passes unchecked", Descriptor('W', "Y", 5, 0, 20), At('W', Coil, 5, 20)},
                              {"bit passes on unlisted names", Descriptor('W', "ABCD", 5, 0, 7), At('W', Coil, 5, 7)},
                              {"station from the descriptor", Descriptor('W', "Y", 5, 42), At('W', Coil, 5, NoBit, 42)},
                          });
}

TEST(EmersonMap, ElementNumbersDoNotWrap)
{
    BoundDevice d(EmersonModel);
    ExpectTranslations(
        d, {
               {"X at offset 0", Descriptor('X', "X", 0), At('X', Coil, 1200)},
               {"Y at offset 0", Descriptor('X', "Y", 0), At('X', Coil, 0)},
               {"D at 0xFFFFFFFE: the top element", Descriptor('W', "D", 0xFFFFFFFE), At('W', Holding, 0xFFFFFFFE)},
               {"CW0 at 2147478997: doubled onto the top", Descriptor('W', "CW0", 2147478997), At('W', Holding, 0xFFFFFFFE)},
               {"CW0 at 2147478998 would wrap onto 0", Descriptor('W', "CW0", 2147478998), InvalidAddress},
               {"CW0 at 0x80000000 would wrap onto 9300", Descriptor('W', "CW0", 0x80000000), InvalidAddress},
               {"CW1 at 0xFFFFFFFE", Descriptor('W', "CW1", 0xFFFFFFFE), InvalidAddress},
               {"R at 0xFFFFFFFE - 13000: the top", Descriptor('W', "R", 0xFFFFFFFE - 13000), At('W', Holding, 0xFFFFFFFE)},
               {"R one past it would be 0xFFFFFFFF", Descriptor('W', "R", 0xFFFFFFFF - 13000), InvalidAddress},
               {"R at 0xFFFFFFFE", Descriptor('W', "R", 0xFFFFFFFE), InvalidAddress},
               {"S1 at 0xFFFFFFFE", Descriptor('X', "S1", 0xFFFFFFFE), InvalidAddress},
               {"CW at 0xFFFFFFFF is refused, not wrapped", Descriptor('W', "CW", 0xFFFFFFFF), InvalidAddress},
           });
}

}  // namespace
}  // namespace mbrtu::test
