#include "tests/support/model_slave.h"

#include <cstdio>

#include "modbus/crc.h"

namespace mbrtu::test {
namespace {

constexpr std::size_t MaxFrameBytes = 256;
constexpr uint16_t MaxReadBits = 2000, MaxReadRegisters = 125, MaxWriteCoils = 1968, MaxWriteRegisters = 123;
constexpr uint8_t IllegalFunction = 1, IllegalAddress = 2, IllegalValue = 3;

uint16_t Field(std::span<const uint8_t> f, std::size_t at) { return static_cast<uint16_t>((f[at] << 8) | f[at + 1]); }

}  // namespace

ModelSlave::ModelSlave(uint8_t station)
    : coils(Elements), discreteInputs(Elements), holdingRegisters(Elements), inputRegisters(Elements),
      station_(station)
{
}

void ModelSlave::FillPattern()
{
    for (std::size_t i = 0; i < Elements; ++i) {
        const auto x = static_cast<uint32_t>(i * 2654435761u);
        coils[i] = static_cast<uint8_t>((x >> 7) & 1);
        discreteInputs[i] = static_cast<uint8_t>((x >> 13) & 1);
        holdingRegisters[i] = static_cast<uint16_t>(x >> 16);
        inputRegisters[i] = static_cast<uint16_t>(x ^ 0x5A5A);
    }
}

void ModelSlave::AttachTo(ScriptedPort& port)
{
    port.SetResponder([this](std::span<const uint8_t> frame) { return Answer(frame); });
}

void ModelSlave::Violation(const std::string& what, std::span<const uint8_t> frame)
{
    std::string line = what + ":";
    for (std::size_t i = 0; i < frame.size() && i < 8; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", frame[i]);
        line += hex;
    }
    line += " (" + std::to_string(frame.size()) + " bytes)";
    violations_.push_back(line);
}

Reply ModelSlave::Exception(uint8_t function, uint8_t code)
{
    return Reply{{station_, static_cast<uint8_t>(function | 0x80), code}};
}

Reply ModelSlave::Answer(std::span<const uint8_t> frame)
{
    if (frame.size() > MaxFrameBytes) Violation("frame over 256 bytes", frame);
    if (frame.size() < 4 || !CrcMatches(frame, frame.size() - 2) || frame[0] != station_) return Reply::Silence();
    const auto pdu = frame.first(frame.size() - 2);
    const uint8_t function = pdu[1];
    if (pdu.size() < 6) return Exception(function, IllegalValue);
    const uint16_t start = Field(pdu, 2);
    const uint16_t quantity = Field(pdu, 4);
    requests_.push_back({function, start, quantity});
    const auto outOfSpace = [&](uint32_t n) { return uint32_t{start} + n > Elements; };

    switch (function) {
    case 1:
    case 2: {
        if (quantity < 1 || quantity > MaxReadBits) {
            Violation("bit read over the limit", frame);
            return Exception(function, IllegalValue);
        }
        if (outOfSpace(quantity)) {
            Violation("bit read past 65535", frame);
            return Exception(function, IllegalAddress);
        }
        const auto& bits = function == 1 ? coils : discreteInputs;
        Reply r{{station_, function, static_cast<uint8_t>((quantity + 7) / 8)}};
        r.bytes.resize(3 + (quantity + 7) / 8);
        for (uint32_t k = 0; k < quantity; ++k)
            if (bits[start + k]) r.bytes[3 + k / 8] = static_cast<uint8_t>(r.bytes[3 + k / 8] | (1u << (k % 8)));
        return r;
    }
    case 3:
    case 4: {
        if (quantity < 1 || quantity > MaxReadRegisters) {
            Violation("register read over the limit", frame);
            return Exception(function, IllegalValue);
        }
        if (outOfSpace(quantity)) {
            Violation("register read past 65535", frame);
            return Exception(function, IllegalAddress);
        }
        const auto& regs = function == 3 ? holdingRegisters : inputRegisters;
        Reply r{{station_, function, static_cast<uint8_t>(2 * quantity)}};
        for (uint32_t k = 0; k < quantity; ++k) {
            r.bytes.push_back(static_cast<uint8_t>(regs[start + k] >> 8));
            r.bytes.push_back(static_cast<uint8_t>(regs[start + k]));
        }
        return r;
    }
    case 5:
        if (quantity != 0xFF00 && quantity != 0x0000) return Exception(function, IllegalValue);
        coils[start] = quantity != 0;
        return Reply{std::vector<uint8_t>(pdu.begin(), pdu.end())};
    case 6:
        holdingRegisters[start] = quantity;
        return Reply{std::vector<uint8_t>(pdu.begin(), pdu.end())};
    case 15:
    case 16: {
        const uint16_t limit = function == 15 ? MaxWriteCoils : MaxWriteRegisters;
        const std::size_t dataBytes = function == 15 ? (quantity + 7u) / 8u : 2u * quantity;
        if (quantity < 1 || quantity > limit) {
            Violation(function == 15 ? "coil write over the limit" : "register write over the limit", frame);
            return Exception(function, IllegalValue);
        }
        if (pdu.size() != 7 + dataBytes || pdu[6] != dataBytes) return Exception(function, IllegalValue);
        if (outOfSpace(quantity)) {
            Violation("write past 65535", frame);
            return Exception(function, IllegalAddress);
        }
        for (uint32_t k = 0; k < quantity; ++k) {
            if (function == 15)
                coils[start + k] = static_cast<uint8_t>((pdu[7 + k / 8] >> (k % 8)) & 1);
            else
                holdingRegisters[start + k] = Field(pdu, 7 + 2 * k);
        }
        return Reply{std::vector<uint8_t>(pdu.begin(), pdu.begin() + 6)};
    }
    default:
        return Exception(function, IllegalFunction);
    }
}

}  // namespace mbrtu::test
