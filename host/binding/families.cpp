// The families' prefixes, type names and wire numbering, as the host shows them.
#include "host/binding/families.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace mbrtu::host {
namespace {

bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

constexpr std::string_view OneBasedModel = "ModBus RTU Slave(All Fuction OneBaseAddress)";

std::string Hex16(uint32_t value)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

std::string Register(int64_t number)
{
    const auto wire = static_cast<uint32_t>(number);
    return std::to_string(wire) + " (" + Hex16(wire) + ")";
}

constexpr int64_t LastWireElement = 0xFFFF;

}  // namespace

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
    return "generic";
}

std::string KnownTypeNames(Family family)
{
    switch (family) {
    case Family::Haiwell:
        return "C M T V X Y AI AQ SM SV CCV TCV";
    case Family::Emerson:
        return "D R X Y Z C0 C1 CW M0 M1 S0 S1 T0 T1 CW0 CW1 SM0 SM1 SD0 SD1 TW0 TW1";
    default:
        return "0 (coils), 1 (discrete inputs), 3 (input registers), 4 (holding registers), 4BIT, Lamp";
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

std::string DescribeReach(Family family, const RegAddress& a)
{
    const int64_t n = a.offset;
    const bool bits = a.area == AreaX;
    const bool doubled = family == Family::TianHong && !bits;
    const int64_t wordRegister = doubled ? 2 * n - 128 : n;
    const std::string rmw = a.bit != NoBit && !bits ? ", single bits from bit " + std::to_string(a.bit) +
                                                          " written by reading and writing back the register"
                                                    : "";

    if (a.kind == KindStationStatus) {
        return "station-status bits from station " + std::to_string(a.station) + ", no line traffic";
    }
    if (a.area != AreaX && a.area != AreaB && a.area != AreaW && a.area != AreaD) return "no operation";

    // The first element on the wire; the driver refuses requests outside the 16-bit range.
    int64_t first = n;
    if (!bits && (a.kind == KindCoil || a.kind == KindDiscreteInput)) first = 16 * n;
    if (bits && (a.kind == KindInputRegister || a.kind == KindHoldingRegister)) first = n / 16;
    if (!bits && (a.kind == KindInputRegister || a.kind == KindHoldingRegister)) first = wordRegister;
    const bool served = a.kind == KindCoil || a.kind == KindDiscreteInput || a.kind == KindInputRegister ||
                        a.kind == KindHoldingRegister;
    if (served && (first < 0 || first > LastWireElement)) {
        return "nothing: element " + std::to_string(first) +
               " lies outside 0..65535 on the wire, so every read and write fails without line traffic";
    }

    switch (a.kind) {
    case KindCoil:
        if (bits) return "coils from " + Register(n) + ": read with function 1, written with 5 (one) or 15";
        return "coils from " + Register(16 * n) + ", 16 to an element: read with function 1, written with 15";
    case KindDiscreteInput:
        if (bits) return "discrete inputs from " + Register(n) + ": read with function 2, not writable";
        return "discrete inputs from " + Register(16 * n) + ", 16 to an element: function 2, not writable";
    case KindInputRegister:
        if (bits) {
            return "bit " + std::to_string(n % 16) + " of input register " + Register(n / 16) +
                   " and on: function 4, not writable";
        }
        return "input registers from " + Register(wordRegister) + ": function 4, not writable";
    case KindHoldingRegister:
        if (bits) {
            return "bit " + std::to_string(n % 16) + " of holding register " + Register(n / 16) +
                   " and on: read with function 3, written by reading and writing back with 6 or 16";
        }
        if (a.area == AreaD && !doubled) {
            return "holding registers " + Register(n) + " and on, two per 32-bit value, high register first: "
                   "read with function 3, written with 16";
        }
        return "holding registers from " + Register(wordRegister) + ": read with function 3, written with 6 (one) or 16" +
               rmw;
    default:
        return "no operation: every read and write of this kind fails without line traffic";
    }
}

}  // namespace mbrtu::host
