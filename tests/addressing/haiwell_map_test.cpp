// Haiwell register names: the twelve names of the family's map and the rule
// that the result never names a bit.
#include "tests/addressing/translation_cases.h"

namespace mbrtu::test {
namespace {

// Offset 10 and descriptor bit 3 everywhere: the bit never passes.
std::vector<Case> MapRows()
{
    return {
        {"C", Descriptor('X', "C", 10, 0, 3), At('X', KindCoil, 16394)},
        {"M", Descriptor('X', "M", 10, 0, 3), At('X', KindCoil, 3082)},
        {"T", Descriptor('X', "T", 10, 0, 3), At('X', KindCoil, 15370)},
        {"V", Descriptor('W', "V", 10, 0, 3), At('W', KindHoldingRegister, 522)},
        {"X", Descriptor('X', "X", 10, 0, 3), At('X', KindDiscreteInput, 10)},
        {"Y", Descriptor('X', "Y", 10, 0, 3), At('X', KindCoil, 1546)},
        {"AI", Descriptor('W', "AI", 10, 0, 3), At('W', KindInputRegister, 10)},
        {"AQ", Descriptor('W', "AQ", 10, 0, 3), At('W', KindHoldingRegister, 266)},
        {"SM", Descriptor('X', "SM", 10, 0, 3), At('X', KindCoil, 16906)},
        {"SV", Descriptor('W', "SV", 10, 0, 3), At('W', KindInputRegister, 17418)},
        {"CCV", Descriptor('D', "CCV", 10, 0, 3), At('D', KindHoldingRegister, 16394)},
        {"TCV", Descriptor('D', "TCV", 10, 0, 3), At('D', KindHoldingRegister, 15370)},
    };
}

TEST(HaiwellMap, EveryName)
{
    for (std::u16string_view model : {HaiwellModel, std::u16string_view(u"HAIWELL"), std::u16string_view(u"haiwell x")}) {
        BoundDevice d(model);
        ExpectTranslations(d, MapRows());
    }
}

TEST(HaiwellMap, NamesNotInTheMapAreRejected)
{
    BoundDevice d(HaiwellModel);
    std::vector<Case> cases;
    for (std::string_view name :
         {"", "CC", "TC", "CCX", "SX", "v", "c", "D", "W", "A", "AQ0", "CV", "CCVC", "Lamp", "4", "CCVCCVCC"}) {
        cases.push_back({name.data(), Descriptor('W', name, 10), InvalidAddress});
    }
    cases.push_back({"first four bytes 0xFF: a four-byte name", Descriptor('W', Bytes8("\xFF\xFF\xFF\xFF\0\0\0\0"), 10),
                     InvalidAddress});
    cases.push_back({"seven bytes 0xFF, then V: an eight-byte name",
                     Descriptor('W',
                                Bytes8("\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                       "V"),
                                10),
                     InvalidAddress});
    ExpectTranslations(d, cases);
}

TEST(HaiwellMap, AreaBitAndTheTopOfTheElementSpace)
{
    BoundDevice d(HaiwellModel);
    ExpectTranslations(
        d, {
               {"C in area W: coils in a word area", Descriptor('W', "C", 0), At('W', KindCoil, 16384)},
               {"V keeps area X", Descriptor('X', "V", 0), At('X', KindHoldingRegister, 512)},
               {"V in area B", Descriptor('B', "V", 0), At('B', KindHoldingRegister, 512)},
               {"V with bit 0xFF", Descriptor('W', "V", 10, 0, 0xFF), At('W', KindHoldingRegister, 522)},
               {"V with bit 20", Descriptor('W', "V", 10, 0, 20), At('W', KindHoldingRegister, 522)},
               {"AQ at offset 0", Descriptor('W', "AQ", 0), At('W', KindHoldingRegister, 256)},
               {"X at offset 7", Descriptor('X', "X", 7), At('X', KindDiscreteInput, 7)},
               {"no area replacement: lower-case x refused", Descriptor('x', "C", 0), InvalidAddress},
               {"Y at 4294965758: the top element", Descriptor('X', "Y", 4294965758), At('X', KindCoil, 0xFFFFFFFE)},
               {"Y at 4294965759 would be 0xFFFFFFFF", Descriptor('X', "Y", 4294965759), InvalidAddress},
               {"Y at 4294965760 would wrap onto coil 0", Descriptor('X', "Y", 4294965760), InvalidAddress},
               {"C at 0xFFFFFFFE would wrap", Descriptor('X', "C", 0xFFFFFFFE), InvalidAddress},
               {"SV at 0xFFFFBFFF would wrap", Descriptor('W', "SV", 0xFFFFBFFF), InvalidAddress},
               {"bytes after the first zero are not part of the name", Descriptor('W', Bytes8("V\0CCV\0\0\0"), 10),
                At('W', KindHoldingRegister, 522)},
               {"station from the descriptor", Descriptor('W', "V", 1, 200), At('W', KindHoldingRegister, 513, NoBit, 200)},
           });
}

}  // namespace
}  // namespace mbrtu::test
