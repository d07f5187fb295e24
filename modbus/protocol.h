// The numbers of Modbus RTU as the driver, the host and the simulator speak
// it: function codes, exception codes, the limits of one request and the
// sizes of its frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mbrtu {

// Function codes.
namespace FunctionCode {
inline constexpr uint8_t ReadCoils = 0x01;
inline constexpr uint8_t ReadDiscreteInputs = 0x02;
inline constexpr uint8_t ReadHoldingRegisters = 0x03;
inline constexpr uint8_t ReadInputRegisters = 0x04;
inline constexpr uint8_t WriteSingleCoil = 0x05;
inline constexpr uint8_t WriteSingleRegister = 0x06;
inline constexpr uint8_t ReadExceptionStatus = 0x07;
inline constexpr uint8_t Diagnostics = 0x08;
inline constexpr uint8_t GetCommEventCounter = 0x0B;
inline constexpr uint8_t GetCommEventLog = 0x0C;
inline constexpr uint8_t WriteMultipleCoils = 0x0F;
inline constexpr uint8_t WriteMultipleRegisters = 0x10;
inline constexpr uint8_t ReportServerId = 0x11;
inline constexpr uint8_t MaskWriteRegister = 0x16;
inline constexpr uint8_t ReadWriteMultipleRegisters = 0x17;
inline constexpr uint8_t EncapsulatedInterface = 0x2B;
}  // namespace FunctionCode

// Function 43's MEI type that reads the device's identification.
inline constexpr uint8_t MeiReadDeviceId = 0x0E;

// Reads of bits and registers answer with a byte count and the data.
constexpr bool IsCountedRead(uint8_t code)
{
    return code >= FunctionCode::ReadCoils && code <= FunctionCode::ReadInputRegisters;
}

// Functions 5, 6, 15 and 16 answer with the request's own station, function,
// address and quantity (or value): its first EchoedBytes bytes.
constexpr bool EchoesRequest(uint8_t code)
{
    return code == FunctionCode::WriteSingleCoil || code == FunctionCode::WriteSingleRegister ||
           code == FunctionCode::WriteMultipleCoils || code == FunctionCode::WriteMultipleRegisters;
}
inline constexpr std::size_t EchoedBytes = 6;

// A refusal: the function with its top bit set, then one exception code.
inline constexpr uint8_t ExceptionFlag = 0x80;
namespace ExceptionCode {
inline constexpr uint8_t IllegalFunction = 0x01;
inline constexpr uint8_t IllegalDataAddress = 0x02;
inline constexpr uint8_t IllegalDataValue = 0x03;
inline constexpr uint8_t ServerDeviceFailure = 0x04;
inline constexpr uint8_t Acknowledge = 0x05;
inline constexpr uint8_t ServerDeviceBusy = 0x06;
inline constexpr uint8_t MemoryParityError = 0x08;
inline constexpr uint8_t GatewayPathUnavailable = 0x0A;
inline constexpr uint8_t GatewayTargetFailed = 0x0B;
}  // namespace ExceptionCode

// The most one request reads or writes: a function-15 or function-16 request
// of 1968 coils or 123 registers is the largest that fits a 256-byte RTU frame.
inline constexpr int32_t MaxReadBits = 2000;       // functions 1 and 2
inline constexpr int32_t MaxReadRegisters = 125;   // functions 3 and 4
inline constexpr int32_t MaxWriteCoils = 1968;     // function 15
inline constexpr int32_t MaxWriteRegisters = 123;  // function 16

// Every table has 65536 addresses, 0 to 65535.
inline constexpr long TableAddresses = 65536;

inline constexpr std::size_t CrcBytes = 2;

// The largest RTU frame a standard slave accepts or sends, CRC included, and
// the protocol data unit inside it (without station and CRC).
inline constexpr std::size_t MaxRtuFrameBytes = 256;
inline constexpr std::size_t MaxPduBytes = MaxRtuFrameBytes - 1 - CrcBytes;

// Station, function | 0x80, code and CRC.
inline constexpr std::size_t ExceptionReplyBytes = 3 + CrcBytes;

// A request is one RTU frame: what a slave would not take is never sent, and
// the save area that restores the frame between attempts holds exactly one.
inline constexpr std::size_t MaxRequestLength = MaxRtuFrameBytes - CrcBytes;
inline constexpr std::size_t SaveAreaBytes = MaxRequestLength + CrcBytes;

// A request and a response each carry at least station and function code
// before their CRC.
inline constexpr std::size_t MinRequestLength = 2;
inline constexpr std::size_t MinResponseLength = 2;

// A read reply's third byte counts the data bytes that follow it.
inline constexpr std::size_t ByteCountOffset = 2;
inline constexpr std::size_t CountedReplyHeaderBytes = ByteCountOffset + 1;

// Station 0 addresses every station on the line; none of them answers.
// A slave answers to a station number from 1 to 247.
inline constexpr uint8_t BroadcastStation = 0;
inline constexpr uint8_t HighestSlaveStation = 247;

}  // namespace mbrtu
