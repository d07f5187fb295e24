/*
 * Plays a Modbus RTU slave in memory: a request frame goes in, the coil and register arrays are
 * read or changed, and a reply frame ending in its CRC comes out. A frame of the wrong size, for
 * another station or with a bad CRC gets no reply, which the caller sees as length 0. A request
 * that arrives whole but can't be served gets an exception frame instead. Traffic is counted on
 * the way, so the counters cover ignored requests too.
 */
#include "bench/model_slave.h"

namespace mbrtu::bench {
namespace {

constexpr uint8_t IllegalFunction = 1;
constexpr uint8_t IllegalAddress = 2;
constexpr uint8_t IllegalValue = 3;

uint16_t Field(std::span<const uint8_t> frame, std::size_t at)
{
    return static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
}

void PutField(Frame& frame, std::size_t at, uint16_t value)
{
    frame[at] = static_cast<uint8_t>(value >> 8);
    frame[at + 1] = static_cast<uint8_t>(value);
}

// The CRC goes out low byte first, unlike the high-first fields of PutField. The returned length
// includes it: 3 bytes of exception become a frame of 5.
std::size_t Seal(Frame& frame, std::size_t length)
{
    const uint16_t crc = Crc16(std::span<const uint8_t>(frame.data(), length));
    frame[length] = static_cast<uint8_t>(crc);
    frame[length + 1] = static_cast<uint8_t>(crc >> 8);
    return length + 2;
}

// The sum is taken in 32 bits, so a start of 65535 with quantity 2 gives 65537 and is refused
// rather than wrapping round to 1.
bool InRange(uint32_t start, uint32_t quantity, uint32_t limit)
{
    return quantity >= 1 && quantity <= limit && start + quantity <= ModelSlave::Elements;
}

}  // namespace

// Bit-by-bit CRC with the low bit shifted out first, which is why the polynomial appears in its
// reflected form, 0xA001. An empty span gives the starting value, 0xFFFF.
uint16_t Crc16(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

ModelSlave::ModelSlave(uint8_t station) : station_(station) {}

// The contents depend only on the index, so two slaves filled this way are equal. Coils repeat 0,
// 1, 0, 0, 1 and discrete inputs 1, 0, 0; holding registers start 0x1234, 0x1253, so a read that
// is off by one register shows.
void ModelSlave::FillPattern()
{
    for (std::size_t i = 0; i < Elements; ++i) {
        coils[i] = static_cast<uint8_t>((i * 7 + 3) % 5 < 2);
        discreteInputs[i] = static_cast<uint8_t>(i % 3 == 0);
        holdingRegisters[i] = static_cast<uint16_t>(i * 31 + 0x1234);
        inputRegisters[i] = static_cast<uint16_t>(i * 17 + 0x4321);
    }
}

// The high bit marks the function as refused: function 3 comes back as 0x83. Bytes 0 and 1 are
// written again here, over what Answer has already put there.
std::size_t ModelSlave::Exception(uint8_t function, uint8_t code, Frame& reply)
{
    ++traffic.exceptions;
    reply[0] = station_;
    reply[1] = static_cast<uint8_t>(function | 0x80);
    reply[2] = code;
    return Seal(reply, 3);
}

std::size_t ModelSlave::Answer(std::span<const uint8_t> request, Frame& reply)
{
    ++traffic.exchanges;
    traffic.requestBytes += static_cast<long>(request.size());
    std::size_t length = 0;
    // The size is tested first because the later tests index the frame. 8 bytes hold station,
    // function, two 16-bit fields and the CRC, the shortest request served here.
    if (request.size() >= 8 && request.size() <= MaxFrameBytes && request[0] == station_ &&
        Crc16(request.first(request.size() - 2)) == (request[request.size() - 2] | request[request.size() - 1] << 8)) {
        const uint8_t function = request[1];
        const uint16_t start = Field(request, 2);
        const uint16_t quantity = Field(request, 4);
        reply[0] = station_;
        reply[1] = function;
        switch (function) {
        case 1:
        case 2: {
            if (!InRange(start, quantity, 2000)) { length = Exception(function, IllegalValue, reply); break; }
            const auto& bits = function == 1 ? coils : discreteInputs;
            const std::size_t bytes = (quantity + 7u) / 8u;
            reply[2] = static_cast<uint8_t>(bytes);
            // Cleared first because the loop below only ORs bits in, and the frame may still hold
            // an earlier reply. For 10 coils this is 2 bytes, the top 6 bits of the second staying
            // 0.
            for (std::size_t i = 0; i < bytes; ++i) reply[3 + i] = 0;
            for (std::size_t k = 0; k < quantity; ++k)
                reply[3 + k / 8] = static_cast<uint8_t>(reply[3 + k / 8] | bits[start + k] << (k % 8));
            length = Seal(reply, 3 + bytes);
            break;
        }
        case 3:
        case 4: {
            if (!InRange(start, quantity, 125)) { length = Exception(function, IllegalValue, reply); break; }
            const auto& registers = function == 3 ? holdingRegisters : inputRegisters;
            reply[2] = static_cast<uint8_t>(2 * quantity);
            for (std::size_t k = 0; k < quantity; ++k) PutField(reply, 3 + 2 * k, registers[start + k]);
            length = Seal(reply, 3 + 2u * quantity);
            break;
        }
        case 5:
            // For function 5 the second field is no quantity but the coil's new state: 0xFF00 for
            // on, 0 for off.
            if (request.size() != 8 || (quantity != 0xFF00 && quantity != 0)) {
                length = Exception(function, IllegalValue, reply);
                break;
            }
            coils[start] = quantity == 0xFF00;
            for (std::size_t i = 2; i < 6; ++i) reply[i] = request[i];
            length = Seal(reply, 6);
            break;
        case 6:
            if (request.size() != 8) { length = Exception(function, IllegalValue, reply); break; }
            holdingRegisters[start] = quantity;
            for (std::size_t i = 2; i < 6; ++i) reply[i] = request[i];
            length = Seal(reply, 6);
            break;
        case 15:
        case 16: {
            const bool isCoils = function == 15;
            const std::size_t dataBytes = isCoils ? (quantity + 7u) / 8u : 2u * quantity;
            // The 9 bytes around the data are station, function, start (2), quantity (2), byte
            // count and CRC (2). Ten coils need 2 data bytes, so that request must be 11 bytes
            // long with 2 in its byte count.
            if (!InRange(start, quantity, isCoils ? 1968 : 123) || request.size() != 9 + dataBytes ||
                request[6] != dataBytes) {
                length = Exception(function, isCoils && quantity > 1968 ? IllegalValue : IllegalAddress, reply);
                break;
            }
            for (std::size_t k = 0; k < quantity; ++k) {
                if (isCoils) coils[start + k] = (request[7 + k / 8] >> (k % 8)) & 1;
                else holdingRegisters[start + k] = Field(request, 7 + 2 * k);
            }
            // A write is confirmed by repeating start and quantity without the data, 8 bytes with
            // the CRC.
            for (std::size_t i = 2; i < 6; ++i) reply[i] = request[i];
            length = Seal(reply, 6);
            break;
        }
        default:
            length = Exception(function, IllegalFunction, reply);
        }
    }
    traffic.replyBytes += static_cast<long>(length);
    return length;
}

}  // namespace mbrtu::bench
