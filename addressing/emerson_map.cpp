// ParseEmersonAddress: the register names of Emerson and megmeet controllers.
#include <array>

#include "addressing/name_map.h"
#include "addressing/translators.h"

namespace mbrtu {
namespace {

using enum Scale;

// By length, then character by character; a "?" row is any other name of
// its length and prefix not listed above it.
constexpr std::array EmersonRows{
    //  name   kind                 base   scale          area
    // One character.
    Row("D", KindHoldingRegister, 0, Single, AreaW),
    Row("R", KindHoldingRegister, 13000, Single, AreaW),
    Row("X", KindCoil, 1200),
    Row("Y", KindCoil, 0),
    Row("Z", KindHoldingRegister, 8500),
    Rejected("?"),
    // Two characters.
    Row("C0", KindCoil, 9200),
    Row("C1", KindCoil, 9744),
    Row("CW", KindHoldingRegister, 9500),
    Row("C?", KindCoil, 0),
    Row("M0", KindCoil, 2000),
    Row("M1", KindCoil, 9952),
    Row("M?", KindCoil, 0),
    Row("S0", KindCoil, 6000),
    Row("S1", KindCoil, 29976),
    Row("S?", KindCoil, 0),
    Row("T0", KindCoil, 8000),
    Row("T1", KindCoil, 10744),
    Row("T?", KindCoil, 0),
    Rejected("??"),
    // Three characters.
    Row("CW0", KindHoldingRegister, 9300, Doubled),
    Row("CW1", KindHoldingRegister, 9488, Doubled),
    Row("CW?", KindHoldingRegister, 0),
    Rejected("C??"),
    Row("SM0", KindCoil, 4400),
    Row("SM1", KindCoil, 29744),
    Row("SM?", KindCoil, 0),
    Row("SD0", KindHoldingRegister, 8000),
    Row("SD1", KindHoldingRegister, 11744),
    Row("SD?", KindHoldingRegister, 0),
    Rejected("S??"),
    Row("TW0", KindHoldingRegister, 9000),
    Row("TW1", KindHoldingRegister, 10744),
    Row("TW?", KindHoldingRegister, 0),
    Rejected("T??"),
    Row("???", KindCoil, 0),
};
static_assert(PatternsFit(EmersonRows));
static_assert(NoRowHidden(EmersonRows), "a row hidden by an earlier one is never reached");

// Names of no other length are listed: empty ones and those of four to
// eight characters are coils at the offset as given.
constexpr NameMap EmersonMap{EmersonRows, Row("", KindCoil, 0), /*keepsBit=*/true};

std::optional<NameRuling> EmersonNames(const PlcDevice&, const Reference& reference)
{
    return ApplyNameMap(EmersonMap, reference);
}

}  // namespace
}  // namespace mbrtu

extern "C" RegAddressValue MBRTU_CALL ParseEmersonAddress(PlcDevice* device, const RegDescriptor* descriptor)
{
    return mbrtu::TranslateReference(device, descriptor, mbrtu::EmersonNames);
}
