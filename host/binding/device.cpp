// Device set-up: the model name as UTF-16, default station, retry limit,
// the table size and the port; then every call through the installed table.
#include "host/binding/device.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/base/errors.h"
#include "host/binding/served_offsets.h"

namespace mbrtu::host {
namespace {

constexpr uint32_t HostTableBytes = 40;  // the size word and nine slots

// UTF-8 to UTF-16, refusing what does not fit the field with its terminator.
void StoreModelName(PlcDevice& device, const std::string& model)
{
    std::u16string units;
    for (std::size_t i = 0; i < model.size();) {
        const auto lead = static_cast<unsigned char>(model[i]);
        uint32_t code = lead;
        int extra = 0;
        // The tests run from the highest lead byte down, and each mask keeps the payload bits. For
        // E2 82 AC the lead gives 2, and the two following bytes shift in six bits each to make
        // 0x20AC.
        if (lead >= 0xF0) {
            code = lead & 0x07;
            extra = 3;
        } else if (lead >= 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0x80) {
            FailBadInput("--model '" + model + "' is not valid UTF-8");
        }
        // Must come before the loop below, which reads up to model[i + extra].
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= model.size()) {
            FailBadInput("--model '" + model + "' is not valid UTF-8");
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(model[i + k]);
            if ((next & 0xC0) != 0x80) FailBadInput("--model '" + model + "' is not valid UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    // Counts UTF-16 units, so a surrogate pair takes two. One unit must stay free, because the
    // terminator is the zero left there by the constructor's memset.
    if (units.size() >= ModelNameUnits) {
        FailBadInput("--model is " + std::to_string(units.size()) + " characters long; the device keeps at most " +
                     std::to_string(ModelNameUnits - 1));
    }
    std::memcpy(device.modelName, units.data(), units.size() * sizeof(char16_t));
}

// Folds ASCII letters only; other bytes compare as they are.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (letters added, dropped or changed) from a to b, letter case ignored.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // One row stands for the whole table: before pass i, row[j] is the distance from the first i -
    // 1 letters of a to the first j of b. diagonal saves the value to the upper left before it is
    // overwritten. "Hiwell" to "Haiwell" gives 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A name to compare models with, and how many edits still count as a slip.
struct KnownName {
    std::string_view name;
    const char* what;
    std::size_t nearMiss;  // at most this many edits away counts as meant
};
constexpr std::array<KnownName, 5> KnownNames{{
    {"Haiwell", "the Haiwell family", 2},
    {"TianHong", "the TianHong family", 2},
    {"Emerson", "the Emerson family", 2},
    {"megmeet", "the Emerson family", 2},
    {OneBasedModelName, "registers numbered from one; --one-based fills it in", 4},
}};

}  // namespace

// Looks for a near miss only when the model came out as generic. The first name in table order
// that is close enough gives the warning.
std::optional<std::string> ModelNameWarning(const std::string& model)
{
    if (FamilyOfModel(model) != Family::Generic) return std::nullopt;
    for (const KnownName& known : KnownNames) {
        // The driver compares a prefix: try the model's beginnings of about the name's length.
        const std::size_t shortest = known.name.size() > known.nearMiss ? known.name.size() - known.nearMiss : 0;
        // Starts one above the limit, so a model too short for the loop to run gives no warning.
        std::size_t best = known.nearMiss + 1;
        // For "Hawell H60" against "Haiwell" the beginnings of 5 to 9 letters are tried; the one
        // of 6, "Hawell", is one edit away and triggers the warning.
        for (std::size_t n = shortest; n <= std::min(model.size(), known.name.size() + known.nearMiss); ++n) {
            best = std::min(best, EditDistance(std::string_view(model).substr(0, n), known.name));
        }
        if (best > 0 && best <= known.nearMiss) {
            return "model '" + model + "' is generic to the driver, which recognises \"" + std::string(known.name) + "\" (" +
                   known.what + ") exactly, letter case aside";
        }
    }
    return std::nullopt;
}

// The object is zeroed first and filled before init sees it, so those steps must stay in this
// order. The device keeps a pointer to port, which therefore has to outlive it. When init refuses,
// the constructor throws and the destructor, with its close call, does not run.
Device::Device(PlcInitFn init, const DeviceSettings& settings, PlcPort& port)
    : settings_(settings), family_(FamilyOfModel(settings.model))
{
    std::memset(&device_, 0, sizeof device_);
    StoreModelName(device_, settings.model);
    device_.defaultStation = settings.defaultStation;
    device_.port = &port;
    device_.retryLimit = settings.retryLimit;
    device_.opTableSize = HostTableBytes;
    if (init(&device_, 0) != 1) FailSetup("the driver refused to bind the device (PLC_Init returned 0)");
}

Device::~Device()
{
    // The slot is still null if the driver left it unset, since the constructor zeroed the table.
    // A destructor has no way to pass on the result, so it is dropped.
    if (device_.ops.close != nullptr) (void)device_.ops.close(&device_, 0);
}

// Turns the reference into a descriptor, lets the driver parse it and unpacks the result. The cast
// is there because the slot takes a non-const device.
std::optional<RegAddress> Device::Translate(const Reference& reference) const
{
    const RegDescriptor descriptor = ToDescriptor(reference);
    const RegAddressValue value = device_.ops.parseAddress(const_cast<PlcDevice*>(&device_), &descriptor);
    if (value == MBRTU_INVALID_ADDRESS) return std::nullopt;
    return MbrtuUnpackAddress(value);
}

std::string Device::RefusalIntro(const Reference& reference) const
{
    return "reference '" + reference.text + "' refused by the " + FamilyName(family_) + " translator (model '" +
           settings_.model + "'): ";
}

// Returns as soon as the driver accepts the reference. Otherwise it goes through probes that each
// change one part, and the first that translates names the part at fault. FailBadInput does not
// return, so each probe is reached only when the earlier ones explained nothing.
RegAddress Device::TranslateOrExplain(const Reference& reference) const
{
    if (!reference.classic.empty()) {
        if (family_ != Family::Generic) {
            FailBadInput("reference '" + reference.text +
                         "' is in the classic numbering, which only generic devices "
                         "take (model '" +
                         settings_.model + "' is " + FamilyName(family_) + ")" +
                         (family_ == Family::OneBased
                              ? ": write " + WithOffset(reference, reference.offset + 1) + " on the one-based model"
                              : std::string()));
        }
        std::fprintf(stderr, "mbrtu-host: %s\n", ClassicMapping(reference).c_str());
    }
    if (const auto address = Translate(reference)) return *address;

    // The driver says only "refused"; trying the reference again with one part
    // replaced by a known good one shows which part it was.
    const std::string intro = RefusalIntro(reference);
    // This must come first: if even a plain reference with the family's own type name is refused,
    // the failure of a later probe proves nothing.
    Reference canonical;
    canonical.text = std::string("W:") + AcceptedTypeName(family_) + ":0";
    canonical.area = 'W';
    canonical.typeName = AcceptedTypeName(family_);
    if (!Translate(canonical)) FailBadInput(intro + "the driver refuses even " + canonical.text + ": it translates nothing");

    const char area = reference.area;
    // Lower-case letters land here too, as the parser lets any single character through as the
    // area.
    if (area != 'X' && area != 'B' && area != 'W' && area != 'D') {
        Reference probe = reference;
        probe.area = 'W';
        if (Translate(probe)) {
            FailBadInput(intro + "area '" + std::string(1, area) +
                         "' is not one of X (bits), B and W (16-bit words), D (32-bit values), upper case");
        }
    }
    // The same type at another offset translates: the offset is what is refused.
    const auto served = FindServedOffsets([&](uint32_t offset) {
        Reference other = reference;
        other.offset = offset;
        return Translate(other).has_value();
    });
    if (served) FailBadInput(intro + OffsetOutside(reference, *served, "the translator takes"));
    // A fresh copy of the reference, so that only the type name differs from what was typed.
    Reference probe = reference;
    probe.typeName = AcceptedTypeName(family_);
    if (Translate(probe)) {
        FailBadInput(intro + "type name '" + reference.typeName + "' is not known here; the " + FamilyName(family_) +
                     " names are " + KnownTypeNames(family_));
    }
    probe = reference;
    probe.station = 1;
    if (Translate(probe)) FailBadInput(intro + "the station is not one the driver accepts");
    // Reached, for example, when two parts are wrong at once, since changing either one still
    // leaves the other.
    FailBadInput(intro + "no single part could be named");
}

// The size of elements on entry is the number of elements asked for, and the driver writes into
// that storage. An empty request succeeds without a driver call; otherwise only a return of 1
// counts as success.
bool Device::Read(const RegAddress& address, std::vector<uint16_t>& elements)
{
    if (elements.empty()) return true;
    return device_.ops.readWrite(&device_, MbrtuPackAddress(address), DirectionRead, elements.data(),
                                 static_cast<int32_t>(elements.size()), 0) == 1;
}

// The by-value parameter is the copy that the driver may overwrite, so the caller's data stays as
// it was.
bool Device::Write(const RegAddress& address, std::vector<uint16_t> elements) { return WriteInPlace(address, elements); }

bool Device::WriteInPlace(const RegAddress& address, std::vector<uint16_t>& elements)
{
    if (elements.empty()) return true;
    return device_.ops.readWrite(&device_, MbrtuPackAddress(address), DirectionWrite, elements.data(),
                                 static_cast<int32_t>(elements.size()), 0) == 1;
}

// Returns nullopt only when the driver knows "Lamp" but the read fails, so callers must keep
// "unknown" apart from "not failed".
std::optional<bool> Device::StationFailed(uint8_t station)
{
    Reference lamp;
    lamp.text = "W:Lamp:0@" + std::to_string(station);
    lamp.area = 'W';
    lamp.typeName = "Lamp";
    lamp.station = station;
    const auto address = Translate(lamp);
    // The kind is checked as well, because a translator could accept the name and mean something
    // other than station status.
    if (address && address->kind == KindStationStatus) {
        std::vector<uint16_t> bit(1, 0);
        if (Read(*address, bit)) return bit[0] != 0;
        return std::nullopt;
    }
    // One bit per station, lowest bit first: station 10 is byte 1, bit 2.
    return (device_.StationFaultBits[station / 8] >> (station % 8)) & 1;
}

}  // namespace mbrtu::host
