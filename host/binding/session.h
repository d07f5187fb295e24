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
#include "host/binding/failure.h"
#include "host/binding/host_port.h"
#include "host/binding/session_settings.h"
#include "host/base/reference.h"
#include "host/line/line.h"
#include "host/line/simulator.h"
#include "host/report/trace.h"

namespace mbrtu::host {

class Session {
public:
    enum class Line { None, Open };
    // With Line::None the device is bound to a port that sends nothing:
    // enough for translating references.
    // quietNotes: the notes on line settings are kept, not printed.
    Session(const SessionSettings& options, Line line, bool quietNotes = false);
    ~Session();

    Device& device() { return *device_; }
    Trace& trace() { return trace_; }
    const SessionSettings& options() const { return options_; }

    // Every frame goes to the trace as it passes, not only the failed ones.
    void RecordEveryFrame() { port_.traceEveryFrame = true; }

    // Slot 4; a refused reference throws HostError (BadInput) naming the part.
    // An offset outside the range the driver reads is named with that range.
    RegAddress Translate(const Reference& reference);

    // Slot 3. A failure throws HostError: ExchangeFailed with the station, what
    // the trace saw, its cause and the station's bit; BadInput when the driver
    // sent nothing because it serves no such access. With --format json the
    // failure is also printed to stdout as a record with the cause's fields.
    void Read(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements);
    void Write(const Reference& reference, const RegAddress& address, const std::vector<uint16_t>& elements);

    // The same, returning a message instead of throwing: for poll and scan.
    std::optional<std::string> TryRead(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements);
    std::optional<std::string> TryWrite(const Reference& reference, const RegAddress& address,
                                        const std::vector<uint16_t>& elements);

    // What the driver sends for the reference, through a second device on a
    // port that records and answers nothing (see DryRun).
    DryRunResult DryRun(const Reference& reference, std::size_t elements) const;

    // The accesses that follow go out in driver calls of at most `most`
    // elements (0: whole, the driver cutting them into its own chunks);
    // wholeValues elements go together in one call.
    void LimitPerRequest(std::size_t most, std::size_t wholeValues);

    // Slot 3 with nothing but the result, for probes (scan, status).
    bool Probe(const RegAddress& address, std::vector<uint16_t>& elements);

    // What became of the last failed access.
    const Failure& LastFailure() const { return lastFailure_; }

    // True when the port is gone (a pulled USB adapter, a closed terminal);
    // Reopen tries to open it again and says whether that worked.
    bool PortGone() const { return portGone_; }
    // What the port could not take of the line settings, in words (empty: all).
    const std::vector<std::string>& LineNotes() const { return notes_; }
    bool Reopen();

    // The line itself, for frames the host sends outside the driver (null without one).
    host::Line* line() { return line_.get(); }

private:
    bool Access(AccessMode mode, const RegAddress& address, std::vector<uint16_t>& elements);
    bool AccessOnce(AccessMode mode, const RegAddress& address, std::vector<uint16_t>& elements);
    std::optional<std::string> TryAccess(AccessMode mode, const Reference& reference, const RegAddress& address,
                                         std::vector<uint16_t>& elements, std::size_t asked);
    // What became of a failed access since the mark: kept as LastFailure
    // (and a port found gone noted), not yet worded.
    Failure RecordFailure(AccessMode mode, const Reference& reference, const RegAddress& address, std::size_t elements,
                          std::size_t mark);
    // For an access the driver sent nothing for: the offset outside the
    // range it serves for the type, and that range (empty: not the offset).
    std::string OffsetRefused(AccessMode mode, const Reference& reference) const;
    // The failure in words, with its cause after causeSeparator.
    std::string FailureMessage(const Failure& failure, const char* causeSeparator) const;
    // Throws the failure as HostError with its kind's exit status; with
    // --format json it is printed to stdout as a record first.
    [[noreturn]] void Fail(const std::string& message);
    void OpenLine(bool quietNotes);

    SessionSettings options_;
    Trace trace_;
    std::unique_ptr<Simulator> simulator_;
    std::unique_ptr<host::Line> line_;
    std::string path_;
    std::vector<std::string> notes_;
    HostPort port_;
    std::unique_ptr<DriverLibrary> library_;
    std::unique_ptr<Device> device_;
    Failure lastFailure_;
    bool portGone_ = false;
    std::vector<uint16_t> writeCopy_;
    std::size_t perRequest_ = 0;
    std::size_t wholeValues_ = 1;
    std::vector<uint16_t> cutBuffer_;
};

}  // namespace mbrtu::host
