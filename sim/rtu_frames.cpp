#include "sim/rtu_frames.h"

namespace mbrtu::sim {

int RequestLength(std::span<const uint8_t> head)
{
    if (head.size() < 2) return 0;
    switch (head[1]) {
    case FunctionCode::ReadCoils:
    case FunctionCode::ReadDiscreteInputs:
    case FunctionCode::ReadHoldingRegisters:
    case FunctionCode::ReadInputRegisters:
    case FunctionCode::WriteSingleCoil:
    case FunctionCode::WriteSingleRegister: return 8;  // station, function, address, quantity or value, CRC
    case FunctionCode::ReadExceptionStatus:
    case FunctionCode::GetCommEventCounter:
    case FunctionCode::GetCommEventLog:
    case FunctionCode::ReportServerId: return 4;  // station, function, CRC
    case FunctionCode::WriteMultipleCoils:
    case FunctionCode::WriteMultipleRegisters:
        // station, function, address, quantity, byte count, data, CRC
        return head.size() < 7 ? 0 : 9 + head[6];
    case FunctionCode::Diagnostics:
        // station, function, subfunction, data, CRC
        for (std::size_t n = 8; n <= head.size(); ++n) {
            if (CrcIsGood(head.first(n))) return static_cast<int>(n);
        }
        return 0;
    case FunctionCode::EncapsulatedInterface:
        // station, function, MEI type 14, read code, object, CRC; other MEI types end at a silence
        if (head.size() < 3) return 0;
        return head[2] == MeiReadDeviceId ? 7 : -1;
    case FunctionCode::MaskWriteRegister: return 10;  // station, function, address, AND mask, OR mask, CRC
    case FunctionCode::ReadWriteMultipleRegisters:
        // read address and quantity, write address, quantity, byte count, data
        return head.size() < 11 ? 0 : 13 + head[10];
    default: return -1;
    }
}

uint16_t Crc16(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    }
    return crc;
}

bool CrcIsGood(std::span<const uint8_t> frame)
{
    if (frame.size() < CrcBytes + 1) return false;
    const std::size_t n = frame.size() - CrcBytes;
    const uint16_t crc = Crc16(frame.first(n));
    return frame[n] == (crc & 0xFF) && frame[n + 1] == (crc >> 8);
}

void RewriteCrc(std::span<uint8_t> frame)
{
    if (frame.size() < CrcBytes) return;
    const std::size_t n = frame.size() - CrcBytes;
    const uint16_t crc = Crc16(frame.first(n));
    frame[n] = static_cast<uint8_t>(crc & 0xFF);
    frame[n + 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace mbrtu::sim

namespace mbrtu::sim {

std::vector<uint8_t> ExceptionFrame(uint8_t station, uint8_t function, uint8_t code)
{
    std::vector<uint8_t> frame{station, static_cast<uint8_t>(function | ExceptionFlag), code, 0, 0};
    RewriteCrc(frame);
    return frame;
}

}  // namespace mbrtu::sim
