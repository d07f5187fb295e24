// What a session is set up from: the line, the driver and its device, the trace.
#pragma once

#include <string>

#include "host/line/line_settings.h"
#include "host/report/output_format.h"

namespace mbrtu::host {

// The model name a device gets when none is given: a generic Modbus slave.
inline constexpr const char* DefaultModelName = "ModBus RTU Slave";

struct SessionSettings {
    std::string port;  // empty: the embedded simulator on a pseudo-terminal
    LineSettings line;
    std::string model = DefaultModelName;
    int station = 1;
    int retries = 3;
    std::string driver;                         // empty: the library built beside the host
    std::string simulator;                      // empty: mbrtu-sim beside the host
    OutputFormat format = OutputFormat::Table;  // a failure is also a JSON record with Json
    bool trace = false;
    // Trace file: every frame as one JSON object a line.
    std::string traceFile;  // empty: none
    // At most this many elements a driver call, for devices that answer
    // fewer registers a request than Modbus allows (0: the driver's chunks).
    int maxPerRequest = 0;
};

}  // namespace mbrtu::host
