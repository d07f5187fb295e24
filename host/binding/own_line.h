// A run on the host's own line, outside the driver, for the commands that
// send frames of their own (raw, ident, diag): the port or the embedded
// simulator, the line with its time-out, timing and echo, and the trace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/binding/session_settings.h"
#include "host/line/frame_exchange.h"
#include "host/line/line.h"
#include "host/line/simulator.h"
#include "host/report/trace.h"

namespace mbrtu::host {

// Frames to the trace as they pass: a frame other than the one before
// begins an access of its own, the same one again is its next attempt.
FrameWatch TraceWatch(Trace& trace);

class OwnLine {
public:
    // Opens --port, or starts the embedded simulator (which then also
    // identifies itself); throws HostError (Setup) when neither can be had.
    explicit OwnLine(const SessionSettings& settings);
    ~OwnLine();
    OwnLine(const OwnLine&) = delete;
    OwnLine& operator=(const OwnLine&) = delete;

    Line& line() { return *line_; }
    Trace& trace() { return trace_; }
    const FrameWatch& watch() const { return watch_; }
    const std::string& Path() const { return path_; }

private:
    Trace trace_;
    std::unique_ptr<Simulator> simulator_;
    std::unique_ptr<Line> line_;
    std::string path_;
    FrameWatch watch_;
};

}  // namespace mbrtu::host
