// mbrtu-libmodbus-failure: the failure-path work done by a plain libmodbus
// RTU master, to time beside mbrtu-host with the same time-out and attempts.
//   read PORT STATION TIMEOUT_MS ATTEMPTS    one register, tried up to ATTEMPTS times
//   scan PORT FIRST LAST TIMEOUT_MS          one register of each station, once
// Exit status 0 when the read (or at least one station) answered.
#include <modbus/modbus.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

modbus_t* Open(const char* port, long timeoutMs)
{
    modbus_t* context = modbus_new_rtu(port, 9600, 'N', 8, 1);
    if (context == nullptr || modbus_connect(context) != 0) {
        std::fprintf(stderr, "mbrtu-libmodbus-failure: cannot open %s\n", port);
        std::exit(3);
    }
    (void)modbus_set_response_timeout(context, static_cast<uint32_t>(timeoutMs / 1000),
                                      static_cast<uint32_t>(timeoutMs % 1000) * 1000);
    return context;
}

bool ReadOne(modbus_t* context, int station)
{
    uint16_t value = 0;
    (void)modbus_set_slave(context, station);
    return modbus_read_registers(context, 0, 1, &value) == 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string work = argc > 1 ? argv[1] : "";
    if (work == "read" && argc == 6) {
        modbus_t* context = Open(argv[2], std::atol(argv[4]));
        bool ok = false;
        for (long attempt = 0; attempt < std::atol(argv[5]) && !ok; ++attempt) ok = ReadOne(context, std::atoi(argv[3]));
        modbus_close(context);
        modbus_free(context);
        return ok ? 0 : 1;
    }
    if (work == "scan" && argc == 6) {
        modbus_t* context = Open(argv[2], std::atol(argv[5]));
        int found = 0;
        for (int station = std::atoi(argv[3]); station <= std::atoi(argv[4]); ++station) {
            if (ReadOne(context, station)) ++found;
        }
        modbus_close(context);
        modbus_free(context);
        std::printf("%d answered\n", found);
        return found > 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s read PORT STATION TIMEOUT_MS ATTEMPTS | scan PORT FIRST LAST TIMEOUT_MS\n", argv[0]);
    return 2;
}
