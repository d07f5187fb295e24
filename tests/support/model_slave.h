// A Modbus slave for tests: answers functions 1, 2, 3, 4, 5, 6, 15 and 16
// from its four tables of 65536 elements, with exception replies for bad
// quantities and addresses, and notes every request that a standard slave
// could not take (over the Modbus quantity limits, past element 65535, or a
// frame over 256 bytes). Attach it to a ScriptedPort as its responder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/scripted_port.h"

namespace mbrtu::test {

class ModelSlave {
public:
    static constexpr std::size_t Elements = 65536;

    explicit ModelSlave(uint8_t station = 1);

    // Coils and discrete inputs hold 0 or 1; registers any 16-bit value.
    std::vector<uint8_t> coils, discreteInputs;
    std::vector<uint16_t> holdingRegisters, inputRegisters;

    // A request as the slave understood it.
    struct Request {
        uint8_t function;
        uint16_t start;
        uint16_t quantity;  // function 5 and 6: the value
        bool operator==(const Request&) const = default;
    };
    const std::vector<Request>& requests() const { return requests_; }
    // One line for every request over the limits; empty when all were fine.
    const std::vector<std::string>& violations() const { return violations_; }

    // The reply to one request frame, CRC included. Frames for another
    // station or with a bad CRC get silence, as on a real line.
    Reply Answer(std::span<const uint8_t> frame);
    void AttachTo(ScriptedPort& port);

    // Fills the tables with a recognisable pattern derived from the element number.
    void FillPattern();

private:
    Reply Exception(uint8_t function, uint8_t code);
    void Violation(const std::string& what, std::span<const uint8_t> frame);

    uint8_t station_;
    std::vector<Request> requests_;
    std::vector<std::string> violations_;
};

}  // namespace mbrtu::test
