// mbrtu-libmodbus-master: the bench's work done by libmodbus's RTU master on
// a real line, to compare with the driver on the same line and slave.
#include <modbus/modbus.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "bench/master_options.h"

int main(int argc, char** argv)
{
    using namespace mbrtu::bench;
    MasterOptions o;
    if (!ParseMasterOptions(argc, argv, o)) return 2;
    // The same speed as the driver's master sets, so the two times can be compared.
    modbus_t* context = modbus_new_rtu(o.port.c_str(), 115200, 'N', 8, 1);
    if (context == nullptr || modbus_set_slave(context, o.station) != 0 || modbus_connect(context) != 0) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", argv[0], o.port.c_str(), modbus_strerror(errno));
        return 1;
    }
    // The sizes match the limits in ParseMasterOptions: 125 registers or 2000 coils. libmodbus
    // stores each coil in a byte of its own.
    std::array<uint16_t, 125> registers{};
    std::array<uint8_t, 2000> bits{};
    long failures = 0;
    MasterClock clock;
    clock.Start();
    for (long round = 0; round < o.times; ++round) {
        // libmodbus returns the number of elements done, or -1 on failure, so anything but the
        // full count is a failed round. The loop goes on after a failure.
        int done = -1;
        switch (o.work) {
        case MasterWork::ReadRegisters: done = modbus_read_registers(context, o.start, o.count, registers.data()); break;
        case MasterWork::WriteRegisters:
            // Filled anew each round inside the timed part, as the driver's master does.
            for (int k = 0; k < o.count; ++k) registers[k] = MasterValue(round, k);
            done = modbus_write_registers(context, o.start, o.count, registers.data());
            break;
        case MasterWork::ReadCoils: done = modbus_read_bits(context, o.start, o.count, bits.data()); break;
        }
        if (done != o.count) ++failures;
    }
    clock.Report(o.times, failures);
    modbus_close(context);
    modbus_free(context);
    return failures == 0 ? 0 : 1;
}
