// An in-memory Modbus slave for benchmarks: answers functions 1, 2, 3, 4, 5,
// 6, 15 and 16 from four tables of 65536 elements, without allocating, and
// counts what crossed the line. Requests over the Modbus quantity limits get
// the exception reply a standard slave gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mbrtu::bench {

// The largest RTU frame, CRC included.
inline constexpr std::size_t MaxFrameBytes = 256;
using Frame = std::array<uint8_t, MaxFrameBytes>;

uint16_t Crc16(std::span<const uint8_t> bytes);

class ModelSlave {
public:
    static constexpr std::size_t Elements = 65536;

    explicit ModelSlave(uint8_t station = 1);

    // Fills the tables with values derived from the element number.
    void FillPattern();

    // The reply to one request frame (CRC included) in `reply`, CRC included;
    // 0 for silence (another station, a bad CRC, a frame too short).
    std::size_t Answer(std::span<const uint8_t> request, Frame& reply);

    std::array<uint8_t, Elements> coils{}, discreteInputs{};
    std::array<uint16_t, Elements> holdingRegisters{}, inputRegisters{};

    // What went over the line since the last Reset.
    struct Traffic {
        long exchanges = 0;
        long requestBytes = 0;
        long replyBytes = 0;
        long exceptions = 0;
    };
    Traffic traffic;

private:
    std::size_t Exception(uint8_t function, uint8_t code, Frame& reply);
    uint8_t station_;
};

}  // namespace mbrtu::bench
