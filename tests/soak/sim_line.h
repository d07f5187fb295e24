// The simulator on a pseudo-terminal and the reference host's session on it:
// the driver loaded from its library, a device bound through PLC_Init, the
// host's own port operations and serial line, and the host's trace of every
// attempt. Tests read and write through slot 3 as the host does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/binding/session.h"
#include "sim_process.h"
#include "station_model.h"

namespace mbrtu::soak {

struct LineSetup {
    std::vector<std::string> simArgs;        // --stations and the faults; a --seconds bound is added
    std::string model = "ModBus RTU Slave";  // the device's model name, which picks the family
    int retries = 3;
    int timeoutMs = 100;
    double simSeconds = 60;
};

// What one call through slot 3 did on the line, from the host's record of exchanges.
struct CallRecord {
    bool ok = false;
    std::vector<host::ExchangeOutcome> attempts;  // one per frame sent, in order
};

class SimLine {
public:
    // Starts the simulator and opens the session; Ready() says whether both worked.
    explicit SimLine(const LineSetup& setup);
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    bool Ready() const { return session_ != nullptr; }
    const std::string& Problem() const { return problem_; }

    // Slot 3 with the driver's translation of the access's reference.
    CallRecord Read(const Access& access, std::vector<uint16_t>& elements);
    CallRecord Write(const Access& access, const std::vector<uint16_t>& elements);

    // The station's bit through a "Lamp" read (no line traffic); nullopt
    // when the read itself failed.
    std::optional<bool> StationBit(uint8_t station);

    host::ExchangeRecord& record() { return session_->record(); }

private:
    RegAddress Translate(const Access& access);
    CallRecord Record(bool ok, std::size_t mark);

    testing::SimProcess sim_;
    std::unique_ptr<host::Session> session_;
    std::string problem_;
};

const char* ClassName(host::ExchangeOutcome c);

}  // namespace mbrtu::soak
