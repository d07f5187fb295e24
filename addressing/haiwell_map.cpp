// ParseHaiwellAddress: the register names of Haiwell controllers. Every name
// not listed is rejected, and no address names a bit inside a register.
#include <array>

#include "addressing/name_map.h"
#include "addressing/translators.h"

namespace mbrtu {
namespace {

constexpr std::array HaiwellRows{
    //  name   kind                 base
    Row("C", KindCoil, 16384),
    Row("M", KindCoil, 3072),
    Row("T", KindCoil, 15360),
    Row("V", KindHoldingRegister, 512),
    Row("X", KindDiscreteInput, 0),
    Row("Y", KindCoil, 1536),
    Row("AI", KindInputRegister, 0),
    Row("AQ", KindHoldingRegister, 256),
    Row("SM", KindCoil, 16896),
    Row("SV", KindInputRegister, 17408),
    Row("CCV", KindHoldingRegister, 16384),
    Row("TCV", KindHoldingRegister, 15360),
};
static_assert(PatternsFit(HaiwellRows));
static_assert(NoRowHidden(HaiwellRows), "a row hidden by an earlier one is never reached");

constexpr NameMap HaiwellMap{HaiwellRows, std::nullopt, /*keepsBit=*/false};

std::optional<NameRuling> HaiwellNames(const PlcDevice&, const Reference& reference)
{
    return ApplyNameMap(HaiwellMap, reference);
}

}  // namespace
}  // namespace mbrtu

extern "C" RegAddressValue MBRTU_CALL ParseHaiwellAddress(PlcDevice* device, const RegDescriptor* descriptor)
{
    return mbrtu::TranslateReference(device, descriptor, mbrtu::HaiwellNames);
}
