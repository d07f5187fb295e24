// The families' prefixes and type names, as the host names them.
#include "host/base/families.h"

#include <cctype>
#include <string>

namespace mbrtu::host {
namespace {

// Compares byte by byte after folding, so text longer than the prefix still matches, and an empty
// prefix would match every text.
bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, and a plain char holding a
        // byte above 0x7F may be negative, hence the casts.
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// Matched letter for letter apart from case, so "Fuction" must stay as spelled: with it corrected,
// names that carry this spelling would fall through to Generic.
constexpr std::string_view OneBasedModel = "ModBus RTU Slave(All Fuction OneBaseAddress)";

}  // namespace

// No prefix here begins another, so the order of the tests does not affect the result. "Modbus
// RTU" is shorter than OneBasedModel and ends as Generic.
Family FamilyOfModel(std::string_view model)
{
    if (StartsWithFolded(model, "Haiwell")) return Family::Haiwell;
    if (StartsWithFolded(model, "TianHong")) return Family::TianHong;
    if (StartsWithFolded(model, "Emerson") || StartsWithFolded(model, "megmeet")) return Family::Emerson;
    if (StartsWithFolded(model, OneBasedModel)) return Family::OneBased;
    return Family::Generic;
}

const char* FamilyName(Family family)
{
    switch (family) {
    case Family::Generic: return "generic";
    case Family::OneBased: return "generic, numbered from one";
    case Family::Haiwell: return "Haiwell";
    case Family::TianHong: return "TianHong";
    case Family::Emerson: return "Emerson";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new family lacks a case.
    return "generic";
}

std::string KnownTypeNames(Family family)
{
    switch (family) {
    case Family::Haiwell: return "C M T V X Y AI AQ SM SV CCV TCV";
    case Family::Emerson: return "D R X Y Z C0 C1 CW M0 M1 S0 S1 T0 T1 CW0 CW1 SM0 SM1 SD0 SD1 TW0 TW1";
    default: return "0 (coils), 1 (discrete inputs), 3 (input registers), 4 (holding registers), 4BIT, Lamp";
    }
}

const char* AcceptedTypeName(Family family)
{
    switch (family) {
    case Family::Haiwell: return "V";
    case Family::Emerson: return "CW";
    default: return "4";
    }
}

bool AreaDHoldsValues(Family family) { return family != Family::TianHong; }

// Builds area, type name, number and "@station": Emerson at station 5 gives "W:D:0@5". The station
// is not range-checked here.
std::string ProbeReference(Family family, unsigned station)
{
    const std::string at = "@" + std::to_string(station);
    switch (family) {
    case Family::Haiwell: return "W:V:0" + at;    // holding register 512
    case Family::Emerson: return "W:D:0" + at;    // holding register 0
    case Family::TianHong: return "W:4:64" + at;  // 2 x 64 - 128: holding register 0
    case Family::OneBased: return "W:4:1" + at;   // holding register 0
    default: return "W:4:0" + at;
    }
}

}  // namespace mbrtu::host
