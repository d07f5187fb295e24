#include "addressing/translator_frame.h"

#include <algorithm>
#include <cstring>

#include "mbrtu/records.h"

namespace mbrtu {
namespace {

constexpr uint8_t NoTypeMarkerByte = 0xFF;
constexpr uint32_t NoOffset = 0xFFFFFFFF;
constexpr uint8_t FirstStation = 1;
constexpr uint8_t LastStation = 254;
constexpr int32_t StationLimit = 256;

constexpr std::array<uint8_t, 4> AreaLetters{AreaX, AreaB, AreaW, AreaD};

bool IsAreaLetter(uint8_t area) { return std::find(AreaLetters.begin(), AreaLetters.end(), area) != AreaLetters.end(); }

// Stations 0 and 255 stand for the device's default; the default is the
// host's signed number, so a negative one passes and keeps its low byte.
std::optional<uint8_t> StationByte(uint8_t named, int32_t defaultStation)
{
    const int32_t station = (named >= FirstStation && named <= LastStation) ? named : defaultStation;
    if (station >= StationLimit) return std::nullopt;
    return static_cast<uint8_t>(static_cast<uint32_t>(station) & 0xFFu);
}

}  // namespace

std::size_t TypeNameLength(const std::array<uint8_t, TypeNameBytes>& typeName)
{
    return static_cast<std::size_t>(std::find(typeName.begin(), typeName.end(), uint8_t{0}) - typeName.begin());
}

RegAddressValue TranslateReference(const PlcDevice* device, const RegDescriptor* descriptor, NameRules rules)
{
    if (device == nullptr || descriptor == nullptr) return InvalidAddress;

    Reference reference{descriptor->area, descriptor->bit, descriptor->offset, {}};
    std::memcpy(reference.typeName.data(), descriptor->typeName, TypeNameBytes);

    // Only all eight bytes 0xFF mark a reference without a type.
    const bool noType =
        std::all_of(reference.typeName.begin(), reference.typeName.end(), [](uint8_t b) { return b == NoTypeMarkerByte; });
    if (noType || reference.offset == NoOffset) return InvalidAddress;

    const std::optional<NameRuling> ruling = rules(*device, reference);
    if (!ruling || !IsAreaLetter(ruling->area)) return InvalidAddress;

    const std::optional<uint8_t> station = StationByte(descriptor->station, device->defaultStation);
    if (!station) return InvalidAddress;

    return Pack(RegAddress{*station, ruling->area, ruling->kind, ruling->bit, ruling->element});
}

}  // namespace mbrtu
