// Fuzz target "references": register descriptors and model names through
// each of the three translators and through slot 4 of a bound device.
//
// Every translation must keep these:
//   - the result is InvalidAddress or carries one of the four area letters;
//   - the frame's rules hold: the 0xFF type marker and offset 0xFFFFFFFF are
//     refused, the station byte is the descriptor's station (1-254) or the
//     low byte of the default station, and a default of 256 or more is
//     refused where it would be used;
//   - each family's own rules that do not depend on its table: the kinds it
//     can give, where the bit byte and the area letter come from;
//   - nothing is written, nothing past the descriptor's 24 bytes is read,
//     and the result depends on no byte the translator does not own;
//   - slot 4 holds the translator of the device's family.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "addressing/translators.h"
#include "mbrtu/model_name.h"
#include "mbrtu/records.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/targets.h"
#include "fuzz/violation.h"
#include "tests/support/test_device.h"

namespace mbrtu::fuzz {
namespace {

constexpr std::u16string_view ModelNames[] = {
    u"Modbus RTU",
    u"TianHong TH-2",
    u"HAIWELL",
    u"Haiwell",
    u"Emerson EC20",
    u"MEGMEET",
    u"megmeet",
    u"ModBus RTU Slave(All Fuction OneBaseAddress)",
    u"modbus rtu slave(all fuction onebaseaddress) x",
    u"ModBus RTU Slave(All Fuction OneBaseAddress",
    u"",
};
constexpr std::string_view TypeNames[] = {
    "0",   "1",   "2",  "3",  "4",   "4BIT", "Lamp", "Lamp1", "lamp", "W5",  "W6",  "W15",      "W16",
    "W1",  "W50", "D",  "R",  "X",   "Y",    "Z",    "C0",    "C1",   "CW",  "C2",  "M0",       "M1",
    "S0",  "S1",  "T0", "T1", "CW0", "CW1",  "CWX",  "SM0",   "SM1",  "SD0", "SD1", "TW0",      "TW1",
    "ABC", "C",   "M",  "T",  "V",   "AI",   "AQ",   "SM",    "SV",   "CCV", "TCV", "ABCDEFGH", "",
};
constexpr uint8_t Areas[] = {AreaX, AreaB, AreaW, AreaD, 'x', 'w', 0};
constexpr uint32_t Offsets[] = {0, 1, 5, 10, 100, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

enum Translator { Generic, Emerson, Haiwell };

RegAddressValue Translate(Translator t, PlcDevice* device, const RegDescriptor* descriptor)
{
    switch (t) {
    case Generic: return ParseGenericAddress(device, descriptor);
    case Emerson: return ParseEmersonAddress(device, descriptor);
    case Haiwell: return ParseHaiwellAddress(device, descriptor);
    }
    return InvalidAddress;
}

// The translator slot 4 must hold, by the model name's prefix (letter case
// ignored): stated here apart from the driver's own choice, which it checks.
Translator ExpectedTranslator(const PlcDevice& device)
{
    if (ModelNameStartsWith(device, std::string_view("Haiwell"))) return Haiwell;
    if (ModelNameStartsWith(device, std::string_view("Emerson")) || ModelNameStartsWith(device, std::string_view("megmeet"))) {
        return Emerson;
    }
    return Generic;
}

bool IsArea(uint8_t a) { return a == AreaX || a == AreaB || a == AreaW || a == AreaD; }

void CheckRules(Translator t, const RegDescriptor& in, int32_t defaultStation, RegAddressValue value)
{
    if (value == InvalidAddress) return;
    const RegAddress a = Unpack(value);
    FUZZ_CHECK(IsArea(a.area), "valid address without an area letter");
    bool marker = true;
    for (uint8_t b : in.typeName) marker = marker && static_cast<uint8_t>(b) == 0xFF;
    FUZZ_CHECK(!marker, "reference without a type accepted");
    FUZZ_CHECK(in.offset != 0xFFFFFFFFu, "reference without a number accepted");
    if (in.station >= 1 && in.station <= 254) {
        FUZZ_CHECK(a.station == in.station, "descriptor's station not taken");
    } else {
        FUZZ_CHECK(defaultStation < 256, "default station of 256 or more accepted");
        FUZZ_CHECK(a.station == static_cast<uint8_t>(defaultStation), "default station not taken");
    }
    const uint8_t first = static_cast<uint8_t>(in.typeName[0]);
    switch (t) {
    case Generic: {
        const uint8_t named[] = {0x35, 0x36, 0x46, 0x47, KindStationStatus, KindHoldingRegister};
        FUZZ_CHECK(a.kind == first || std::find(std::begin(named), std::end(named), a.kind) != std::end(named),
                   "generic kind neither a named prefix nor the first character");
        FUZZ_CHECK(a.area == in.area && a.bit == in.bit, "generic area or bit byte not the descriptor's");
        FUZZ_CHECK(a.offset == in.offset || (a.offset == in.offset - 1u && a.kind != KindStationStatus),
                   "generic element number neither the offset nor one below it");
        break;
    }
    case Emerson:
        FUZZ_CHECK(a.kind == KindCoil || a.kind == KindHoldingRegister, "Emerson kind other than coils or registers");
        FUZZ_CHECK(a.area == in.area || a.area == AreaW, "Emerson area neither the descriptor's nor W");
        FUZZ_CHECK(a.bit == in.bit, "Emerson bit byte not the descriptor's");
        break;
    case Haiwell:
        FUZZ_CHECK(a.kind == KindCoil || a.kind == KindDiscreteInput || a.kind == KindInputRegister ||
                       a.kind == KindHoldingRegister,
                   "Haiwell kind outside 0, 1, 3, 4");
        FUZZ_CHECK(a.area == in.area, "Haiwell area not the descriptor's");
        FUZZ_CHECK(a.bit == NoBit, "Haiwell address with a bit number");
        break;
    }
}

}  // namespace

int RunReferences(std::span<const uint8_t> data)
{
    FuzzInput in(data);

    // The device: a model name from the list or from the input, and a default station.
    test::TestDevice device;
    const uint8_t nameChoice = in.Byte();
    if (nameChoice < 0xE0) {
        device.SetModelName(ModelNames[nameChoice % std::size(ModelNames)]);
    } else {
        char16_t units[ModelNameUnits] = {};
        const std::size_t n = in.Byte() % (ModelNameUnits + 1);
        for (std::size_t i = 0; i < n; ++i) units[i] = in.U16();
        device.SetModelName({units, n});
    }
    const uint8_t stationChoice = in.Byte();
    int32_t defaultStation = 1;
    switch (stationChoice % 4) {
    case 1: defaultStation = static_cast<int8_t>(in.Byte()); break;
    case 2: defaultStation = 250 + in.Byte() % 12; break;
    case 3: defaultStation = static_cast<int32_t>(in.U32()); break;
    }
    device.device().defaultStation = defaultStation;
    device.HostWrote();
    FUZZ_CHECK(device.Bind() == 1, "binding failed");

    // The descriptor: raw bytes, with fields from the lists where the input says so,
    // at the very end of its own heap block.
    std::unique_ptr<RegDescriptor> descriptor(new RegDescriptor);
    std::array<uint8_t, sizeof(RegDescriptor)> raw;
    for (uint8_t& b : raw) b = in.Byte();
    std::memcpy(descriptor.get(), raw.data(), raw.size());
    const uint8_t fields = in.Byte();
    if (fields & 1) descriptor->area = Areas[in.Byte() % std::size(Areas)];
    if (fields & 2) {
        std::memset(descriptor->typeName, 0, sizeof descriptor->typeName);
        const std::string_view name = TypeNames[in.Byte() % std::size(TypeNames)];
        std::memcpy(descriptor->typeName, name.data(), name.size());
    }
    if (fields & 4) descriptor->station = in.Byte() % 3 == 0 ? 0 : 255 - in.Byte() % 2;
    if (fields & 8) descriptor->offset = Offsets[in.Byte() % std::size(Offsets)];
    if (fields & 16) descriptor->bit = NoBit;
    const RegDescriptor original = *descriptor;

    std::snprintf(CallContext, sizeof CallContext,
                  "area 0x%02X station %u bit 0x%02X offset %u type %02X %02X %02X %02X %02X %02X %02X %02X, default station "
                  "%d",
                  original.area, original.station, original.bit, original.offset, static_cast<uint8_t>(original.typeName[0]),
                  static_cast<uint8_t>(original.typeName[1]), static_cast<uint8_t>(original.typeName[2]),
                  static_cast<uint8_t>(original.typeName[3]), static_cast<uint8_t>(original.typeName[4]),
                  static_cast<uint8_t>(original.typeName[5]), static_cast<uint8_t>(original.typeName[6]),
                  static_cast<uint8_t>(original.typeName[7]), defaultStation);

    PlcDevice& d = device.device();
    PlcDevice deviceBefore;
    std::memcpy(&deviceBefore, &d, sizeof d);

    // The same device with every byte the translators do not own scrambled.
    std::unique_ptr<PlcDevice> stranger(new PlcDevice);
    std::memset(stranger.get(), 0x3C, sizeof(PlcDevice));
    std::memcpy(stranger->modelName, d.modelName, sizeof d.modelName);
    stranger->defaultStation = d.defaultStation;
    // The descriptor with every byte the translators do not read changed.
    RegDescriptor other = original;
    for (std::size_t at : {0u, 1u, 3u, 4u, 7u, 12u, 13u, 14u, 15u}) reinterpret_cast<uint8_t*>(&other)[at] ^= 0x5A;

    for (Translator t : {Generic, Emerson, Haiwell}) {
        const RegAddressValue v = Translate(t, &d, descriptor.get());
        FUZZ_CHECK(std::memcmp(descriptor.get(), &original, sizeof original) == 0, "translator wrote the descriptor");
        FUZZ_CHECK(std::memcmp(&d, &deviceBefore, sizeof d) == 0, "translator wrote the device");
        CheckRules(t, original, defaultStation, v);
        FUZZ_CHECK(Translate(t, &d, descriptor.get()) == v, "translation not repeatable");
        FUZZ_CHECK(Translate(t, stranger.get(), descriptor.get()) == v, "translation depends on device fields it does not own");
        FUZZ_CHECK(Translate(t, &d, &other) == v, "translation depends on descriptor bytes it does not read");
        FUZZ_CHECK(Translate(t, nullptr, descriptor.get()) == InvalidAddress, "null device accepted");
        FUZZ_CHECK(Translate(t, &d, nullptr) == InvalidAddress, "null descriptor accepted");
    }

    // Slot 4 is the family's translator.
    const Translator expected = ExpectedTranslator(d);
    FUZZ_CHECK(device.Parse(*descriptor) == Translate(expected, &d, descriptor.get()), "slot 4 is not the family's translator");
    FUZZ_CHECK(device.OnlyDriverFieldsChanged(), "device object changed outside the driver's fields");
    return 0;
}

}  // namespace mbrtu::fuzz

#ifndef MBRTU_FUZZ_NO_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return mbrtu::fuzz::RunReferences({data, size}); }
#endif
