// ParseGenericAddress: generic Modbus slaves (and the TianHong family). The
// first byte of the type name is the kind, apart from a few names known by
// their prefix; one model numbers its elements from one.
#include <array>
#include <string_view>

#include "addressing/translator_frame.h"
#include "addressing/translators.h"
#include "mbrtu/model_name.h"

namespace mbrtu {
namespace {

struct PrefixRow {
    std::string_view prefix;  // compared over its own length, case-sensitive
    uint8_t kind;
};

// Tried in this order; the first match decides, whatever follows the prefix.
constexpr std::array<PrefixRow, 6> GenericPrefixes{{
    {"W5", '5'},
    {"W6", '6'},
    {"W15", 'F'},
    {"W16", 'G'},
    {"Lamp", KindStationStatus},
    {"4BIT", KindHoldingRegister},
}};

// Devices with this model name count elements from one; the name is compared
// over its 44 units with ASCII letters folded, anything may follow it.
constexpr std::string_view OneBasedModelName = "ModBus RTU Slave(All Fuction OneBaseAddress)";
static_assert(OneBasedModelName.size() == 44);

bool HasPrefix(const Reference& reference, std::string_view prefix)
{
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (reference.typeName[i] != static_cast<uint8_t>(prefix[i])) return false;
    }
    return true;
}

uint8_t GenericKind(const Reference& reference)
{
    for (const PrefixRow& row : GenericPrefixes) {
        if (HasPrefix(reference, row.prefix)) return row.kind;
    }
    return reference.typeName[0];
}

std::optional<NameRuling> GenericNames(const PlcDevice& device, const Reference& reference)
{
    const uint8_t kind = GenericKind(reference);
    // Station-status references count stations, not elements, and are never
    // lowered; element 0 of a one-based device wraps to 0xFFFFFFFF.
    const bool oneBased = kind != KindStationStatus && ModelNameStartsWith(device, OneBasedModelName);
    const uint32_t element = oneBased ? reference.offset - 1u : reference.offset;
    return NameRuling{kind, reference.area, reference.bit, element};
}

}  // namespace
}  // namespace mbrtu

extern "C" RegAddressValue MBRTU_CALL ParseGenericAddress(PlcDevice* device, const RegDescriptor* descriptor)
{
    return mbrtu::TranslateReference(device, descriptor, mbrtu::GenericNames);
}
