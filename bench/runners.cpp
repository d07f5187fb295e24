/*
 * Prepares one case for each of the two masters and proves it right before it is repeated. Each
 * constructor performs the case once against a slave with known contents, recording the replies,
 * then compares the slave and the received elements with what the case should give. Only when that
 * passes is the runner switched to replaying the recorded replies, so Run then costs no slave
 * work. A constructor reports failure through error(), which must be empty before Run is called.
 */
#include "bench/runners.h"

#include <fcntl.h>
#include <modbus/modbus.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "bench/fake_serial.h"

namespace mbrtu::bench {
namespace {

// The format must take its arguments as longs, since all three are passed as such; text beyond 159
// characters is cut off.
std::string Say(const char* format, long a, long b = 0, long c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Reads leave the elements as they are. A bit write needs a single 1, and register writes use
// WriteValue, the same values CheckCase looks for.
void FillWriteValues(const Case& c, std::array<uint16_t, 2000>& elements)
{
    if (c.direction != DirectionWrite) return;
    if (c.libmodbus == LibmodbusCall::SetRegisterBit) {
        elements[0] = 1;
        return;
    }
    for (int k = 0; k < c.count; ++k) elements[k] = WriteValue(k);
}

std::unique_ptr<ModelSlave> PatternSlave()
{
    auto slave = std::make_unique<ModelSlave>();
    slave->FillPattern();
    return slave;
}

}  // namespace

// Reads are compared with the slave's final contents and writes with the values sent; `before`
// matters only for the bit write, whose result depends on the old register. The first mismatch
// ends the check and is the one reported.
std::string CheckCase(const Case& c, const ModelSlave& before, const ModelSlave& after,
                      const std::array<uint16_t, 2000>& elements)
{
    const uint32_t o = c.address.offset;
    switch (c.libmodbus) {
    case LibmodbusCall::ReadRegisters:
        for (int k = 0; k < c.count; ++k)
            if (elements[k] != after.holdingRegisters[o + k]) return Say("register %ld read as %ld", o + k, elements[k]);
        break;
    case LibmodbusCall::ReadBits:
        for (int k = 0; k < c.count; ++k)
            if (elements[k] != after.coils[o + k]) return Say("coil %ld read as %ld", o + k, elements[k]);
        break;
    case LibmodbusCall::ReadInt32:
        // The register at the lower address holds the high word, while the elements hold the low
        // word first: registers 0x1234, 0x1253 must arrive as elements 0x1253, 0x1234.
        if (elements[0] != after.holdingRegisters[o + 1] || elements[1] != after.holdingRegisters[o])
            return Say("32-bit value at %ld read as %lx %lx", o, elements[1], elements[0]);
        break;
    case LibmodbusCall::WriteRegisters:
        for (int k = 0; k < c.count; ++k)
            if (after.holdingRegisters[o + k] != WriteValue(k))
                return Say("register %ld written as %ld", o + k, after.holdingRegisters[o + k]);
        break;
    case LibmodbusCall::SetRegisterBit: {
        // The other 15 bits must come through the write unchanged.
        const uint16_t expected = static_cast<uint16_t>(before.holdingRegisters[o] | 1u << BitInRegister);
        if (after.holdingRegisters[o] != expected)
            return Say("register %ld holds %lx after the bit write, not %lx", o, after.holdingRegisters[o], expected);
        break;
    }
    }
    return {};
}

DriverRunner::DriverRunner(const Case& c) : case_(c)
{
    const auto before = PatternSlave();
    auto slave = PatternSlave();
    FillWriteValues(c, elements_);
    {
        // Model line and device live only for the recording; the device is destroyed first, while
        // the port it was bound to still exists. The slave stays outside the block for the checks
        // below.
        ModelLine model(*slave);
        BoundDevice device(model.port());
        if (!device.bound()) {
            error_ = "PLC_Init refused the device";
            return;
        }
        model.RecordInto(&script_);
        if (device.ReadWrite(c.address, c.direction, elements_.data(), c.count) != 1) {
            error_ = "slot 3 returned 0";
            return;
        }
    }
    // The replay wraps at this count, so a surplus or lacking reply would put every later call out
    // of step.
    if (script_.count != static_cast<std::size_t>(c.exchanges) || script_.overflowed) {
        error_ = Say("%ld exchanges where %ld do", static_cast<long>(script_.count), c.exchanges);
        return;
    }
    if (slave->traffic.exceptions != 0) {
        error_ = "the slave refused a request";
        return;
    }
    error_ = CheckCase(c, *before, *slave, elements_);
    if (!error_.empty()) return;
    // The line must exist before the device is bound to its port. As members they are destroyed in
    // the opposite order, so the device goes first.
    line_.emplace(script_);
    device_.emplace(line_->port());
    if (!device_->bound()) error_ = "PLC_Init refused the device";
}

LibmodbusRunner::LibmodbusRunner(const Case& c) : case_(c)
{
    // libmodbus opens a serial device by name: a pseudo-terminal stands in,
    // though nothing goes through it.
    pty_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty_ < 0 || grantpt(pty_) != 0 || unlockpt(pty_) != 0) {
        error_ = "no pseudo-terminal";
        return;
    }
    context_ = modbus_new_rtu(ptsname(pty_), 115200, 'N', 8, 1);
    if (context_ == nullptr || modbus_set_slave(context_, 1) != 0 || modbus_connect(context_) != 0) {
        error_ = "libmodbus could not open the line";
        return;
    }
    const auto before = PatternSlave();
    auto slave = PatternSlave();
    FakeSerialAnswer(modbus_get_socket(context_), slave.get(), &script_);
    const int32_t ok = Run();
    const long requests = FakeSerialRequests();
    FakeSerialStop();
    // Tested before the result of Run, so that a run which bypassed the in-memory line is reported
    // by its cause and not as a plain libmodbus failure.
    if (requests == 0) {
        error_ = "libmodbus's line calls did not reach the in-memory line";
        return;
    }
    if (ok != 1) {
        error_ = "libmodbus reported a failure";
        return;
    }
    if (script_.count != static_cast<std::size_t>(c.exchanges) || script_.overflowed) {
        error_ = Say("%ld exchanges where %ld do", static_cast<long>(script_.count), c.exchanges);
        return;
    }
    // Brings libmodbus's results into the form slot 3 delivers, one 16-bit element for each coil
    // or register and 32-bit values low word first, so that CheckCase serves both masters.
    std::array<uint16_t, 2000> elements{};
    for (int k = 0; k < c.quantity; ++k) elements[k] = c.libmodbus == LibmodbusCall::ReadBits ? bits_[k] : registers_[k];
    if (c.libmodbus == LibmodbusCall::ReadInt32) {
        elements[0] = static_cast<uint16_t>(value_);
        elements[1] = static_cast<uint16_t>(value_ >> 16);
    }
    error_ = CheckCase(c, *before, *slave, elements);
    if (error_.empty()) FakeSerialReplay(modbus_get_socket(context_), &script_);
}

// Also runs after a setup that stopped early, hence the tests for a null context and a negative
// descriptor.
LibmodbusRunner::~LibmodbusRunner()
{
    FakeSerialStop();
    if (context_ != nullptr) {
        modbus_close(context_);
        modbus_free(context_);
    }
    if (pty_ >= 0) close(pty_);
}

// A libmodbus call counts as done only when it reports the full quantity; the comparison turns
// that into 1 or 0.
int32_t LibmodbusRunner::Run()
{
    const int n = case_.quantity;
    switch (case_.libmodbus) {
    case LibmodbusCall::ReadRegisters: return modbus_read_registers(context_, case_.start, n, registers_.data()) == n;
    case LibmodbusCall::WriteRegisters:
        for (int k = 0; k < n; ++k) registers_[k] = WriteValue(k);
        return modbus_write_registers(context_, case_.start, n, registers_.data()) == n;
    case LibmodbusCall::ReadBits: return modbus_read_bits(context_, case_.start, n, bits_.data()) == n;
    case LibmodbusCall::ReadInt32:
        if (modbus_read_registers(context_, case_.start, 2, registers_.data()) != 2) return 0;
        // Registers 0x1234 and 0x1253 become 0x12341253.
        value_ = static_cast<uint32_t>(registers_[0]) << 16 | registers_[1];
        return 1;
    // Setting one bit takes two exchanges: the register is read, then written back whole with the
    // bit added.
    case LibmodbusCall::SetRegisterBit:
        if (modbus_read_registers(context_, case_.start, 1, registers_.data()) != 1) return 0;
        return modbus_write_register(context_, case_.start, static_cast<uint16_t>(registers_[0] | 1u << BitInRegister)) == 1;
    }
    return 0;
}

}  // namespace mbrtu::bench
