// One run of the host: the driver bound to the run's line (or to none) and
// the accesses made through it; a failed access comes back as a Failure,
// recorded from the exchanges it made, for the command to word.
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
#include "host/binding/run_line.h"
#include "host/line/exchange_record.h"
#include "host/line/line.h"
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
    // What every access sent and received, and what became of it.
    ExchangeRecord& record() { return record_; }
    const SessionSettings& options() const { return options_; }

    // Every frame goes to the record as it passes, not only the failed ones.
    void RecordEveryFrame() { port_.recordEveryFrame = true; }

    // Slot 4; a refused reference throws HostError (BadInput) naming the part.
    // An offset outside the range the driver reads is named with that range.
    RegAddress Translate(const Reference& reference);

    // Slot 3. A failed access comes back as what became of it (also kept as
    // LastFailure); nothing when it succeeded. A port found gone is opened
    // again before the next access.
    std::optional<Failure> Read(const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements);
    std::optional<Failure> Write(const Reference& reference, const RegAddress& address, const std::vector<uint16_t>& elements);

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
    const std::vector<std::string>& LineNotes() const;
    bool Reopen();

    // A line of the host's own in the trace on the screen.
    void TraceNote(const std::string& text) { trace_.Note(text); }

    // The line itself, for frames the host sends outside the driver (null without one).
    host::Line* line() { return run_ ? run_->line() : nullptr; }

private:
    bool Perform(AccessMode mode, const RegAddress& address, std::vector<uint16_t>& elements);
    bool AccessOnce(AccessMode mode, const RegAddress& address, std::vector<uint16_t>& elements);
    std::optional<Failure> Access(AccessMode mode, const Reference& reference, const RegAddress& address,
                                  std::vector<uint16_t>& elements, std::size_t asked);
    // What became of a failed access since the mark: kept as LastFailure
    // (and a port found gone noted).
    Failure RecordFailure(AccessMode mode, const Reference& reference, const RegAddress& address, std::size_t elements,
                          std::size_t mark);
    // For an access the driver sent nothing for: the offset outside the
    // range it serves for the type, and that range (empty: not the offset).
    std::string OffsetRefused(AccessMode mode, const Reference& reference) const;

    SessionSettings options_;
    ExchangeRecord record_;
    Trace trace_;
    std::unique_ptr<RunLine> run_;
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
