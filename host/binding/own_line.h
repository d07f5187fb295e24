// A run on the host's own line, outside the driver, for the commands that
// send frames of their own (raw, ident, diag): the port or the embedded
// simulator, the line with its time-out, timing and echo, the record of its
// exchanges and the trace that shows them.
#pragma once

#include <string>

#include "host/binding/run_line.h"
#include "host/binding/session_settings.h"
#include "host/line/exchange_record.h"
#include "host/line/frame_exchange.h"
#include "host/line/line.h"
#include "host/report/trace.h"

namespace mbrtu::host {

// Frames to the record as they pass: a frame other than the one before
// begins an access of its own, the same one again is its next attempt.
FrameWatch RecordWatch(ExchangeRecord& record);

class OwnLine {
public:
    // Opens --port, or starts the embedded simulator (which then also
    // identifies itself); throws HostError (Setup) when neither can be had.
    explicit OwnLine(const SessionSettings& settings);
    OwnLine(const OwnLine&) = delete;
    OwnLine& operator=(const OwnLine&) = delete;

    Line& line() { return *run_.line(); }
    ExchangeRecord& record() { return record_; }
    const FrameWatch& watch() const { return watch_; }
    const std::string& Path() const { return run_.Path(); }

private:
    ExchangeRecord record_;
    Trace trace_;
    RunLine run_;
    FrameWatch watch_;
};

}  // namespace mbrtu::host
