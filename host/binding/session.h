// One run of the host: the driver, the port (or the embedded simulator),
// the trace and the bound device, set up from the options.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/binding/device.h"
#include "host/binding/dry_run.h"
#include "host/binding/driver_library.h"
#include "host/line/host_port.h"
#include "host/commands/options.h"
#include "host/binding/reference.h"
#include "host/line/line.h"
#include "host/line/simulator.h"
#include "host/report/trace.h"

namespace mbrtu::host {

class Session {
public:
    enum class Line { None, Open };
    // With Line::None the device is bound to a port that sends nothing:
    // enough for translating references.
    Session(const Options& options, Line line);
    ~Session();

    Device& device() { return *device_; }
    Trace& trace() { return trace_; }
    const Options& options() const { return options_; }

    // Slot 4; a refused reference throws HostError (BadInput) naming the part.
    RegAddress Translate(const Reference& reference) { return device_->TranslateOrExplain(reference); }

    // Slot 3. A failure throws HostError: ExchangeFailed with the station, what
    // the trace saw and the station's bit; BadInput when the driver sent
    // nothing because it serves no such access.
    void Read(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements);
    void Write(const Reference& reference, const RegAddress& address, const std::vector<uint16_t>& elements);

    // The same, returning a message instead of throwing: for poll and scan.
    std::optional<std::string> TryRead(const Reference& reference, const RegAddress& address,
                                       std::vector<uint16_t>& elements);

    // What the driver sends for the reference, through a second device on a
    // port that records and answers nothing (see DryRun).
    DryRunResult DryRun(const Reference& reference, std::size_t elements) const;

    std::string FailureMessage(const char* verb, const Reference& reference, const RegAddress& address,
                               std::size_t mark);

private:
    Options options_;
    Trace trace_;
    std::unique_ptr<Simulator> simulator_;
    std::unique_ptr<host::Line> line_;
    HostPort port_;
    std::unique_ptr<DriverLibrary> library_;
    std::unique_ptr<Device> device_;
};

}  // namespace mbrtu::host
