// One case made ready to repeat: the driver through PLC_Init and slot 3, or
// libmodbus's RTU master, each on a line that answers at once from replies
// recorded once from the model slave. Setting up checks that the work was
// done right (data read, registers written, exchanges made).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bench/cases.h"
#include "bench/memory_line.h"
#include "bench/model_slave.h"

typedef struct _modbus modbus_t;

namespace mbrtu::bench {

// Checks what the case did to the slave and to the elements; empty when right.
std::string CheckCase(const Case& c, const ModelSlave& before, const ModelSlave& after,
                      const std::array<uint16_t, 2000>& elements);

class DriverRunner {
public:
    explicit DriverRunner(const Case& c);
    const std::string& error() const { return error_; }
    // One call through slot 3; 1 when it succeeded.
    int32_t Run() { return device_->ReadWrite(case_.address, case_.direction, elements_.data(), case_.count); }

private:
    const Case& case_;
    std::string error_;
    ReplayScript script_;
    std::optional<ReplayLine> line_;
    std::optional<BoundDevice> device_;
    std::array<uint16_t, 2000> elements_{};
};

class LibmodbusRunner {
public:
    explicit LibmodbusRunner(const Case& c);
    ~LibmodbusRunner();
    LibmodbusRunner(const LibmodbusRunner&) = delete;
    const std::string& error() const { return error_; }
    // The case's libmodbus calls; 1 when they succeeded.
    int32_t Run();

private:
    const Case& case_;
    std::string error_;
    ReplayScript script_;
    modbus_t* context_ = nullptr;
    int pty_ = -1;
    std::array<uint16_t, 2000> registers_{};
    std::array<uint8_t, 2000> bits_{};
    uint32_t value_ = 0;
};

}  // namespace mbrtu::bench
