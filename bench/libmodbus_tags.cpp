// mbrtu-libmodbus-tags: a tag list's round done by libmodbus's RTU master in
// the fewest requests, to time beside mbrtu-host poll --tags on the same line:
//   PORT TIMEOUT_MS ROUNDS REQUEST...
// REQUEST is STATION:FUNCTION:START:COUNT, FUNCTION 1 to 4 (coils, discrete
// inputs, holding, input registers); every round makes each request once, in
// order. Prints "ROUNDS rounds, FAILED failed requests". Exit status 0 when
// every request answered.
#include <modbus/modbus.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Request {
    int station = 0, function = 0, start = 0, count = 0;
};

bool ParseRequest(const char* text, Request& request)
{
    return std::sscanf(text, "%d:%d:%d:%d", &request.station, &request.function, &request.start, &request.count) == 4 &&
           request.function >= 1 && request.function <= 4 && request.count >= 1 &&
           request.count <= (request.function <= 2 ? 2000 : 125);
}

int Make(modbus_t* context, const Request& r, std::array<uint16_t, 125>& registers, std::array<uint8_t, 2000>& bits)
{
    (void)modbus_set_slave(context, r.station);
    switch (r.function) {
    case 1: return modbus_read_bits(context, r.start, r.count, bits.data());
    case 2: return modbus_read_input_bits(context, r.start, r.count, bits.data());
    case 3: return modbus_read_registers(context, r.start, r.count, registers.data());
    default: return modbus_read_input_registers(context, r.start, r.count, registers.data());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PORT TIMEOUT_MS ROUNDS STATION:FUNCTION:START:COUNT...\n", argv[0]);
        return 2;
    }
    const long timeoutMs = std::atol(argv[2]);
    const long rounds = std::atol(argv[3]);
    std::vector<Request> requests(static_cast<std::size_t>(argc - 4));
    for (int k = 4; k < argc; ++k) {
        if (!ParseRequest(argv[k], requests[static_cast<std::size_t>(k - 4)])) {
            std::fprintf(stderr, "%s: '%s' is not STATION:FUNCTION:START:COUNT\n", argv[0], argv[k]);
            return 2;
        }
    }
    modbus_t* context = modbus_new_rtu(argv[1], 115200, 'N', 8, 1);
    if (context == nullptr || modbus_connect(context) != 0) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", argv[0], argv[1], modbus_strerror(errno));
        return 1;
    }
    (void)modbus_set_response_timeout(context, static_cast<uint32_t>(timeoutMs / 1000),
                                      static_cast<uint32_t>(timeoutMs % 1000) * 1000);
    std::array<uint16_t, 125> registers{};
    std::array<uint8_t, 2000> bits{};
    long failed = 0;
    for (long round = 0; round < rounds; ++round) {
        for (const Request& r : requests) failed += Make(context, r, registers, bits) == r.count ? 0 : 1;
    }
    std::printf("%ld rounds, %ld failed requests\n", rounds, failed);
    modbus_close(context);
    modbus_free(context);
    return failed == 0 ? 0 : 1;
}
