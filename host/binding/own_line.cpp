#include "host/binding/own_line.h"

#include <cstdio>
#include <memory>

namespace mbrtu::host {

FrameWatch TraceWatch(Trace& trace)
{
    auto last = std::make_shared<std::vector<uint8_t>>();
    FrameWatch watch;
    watch.discarded = [&trace](int bytes) { trace.Discarded(bytes); };
    watch.sent = [&trace, last](const uint8_t* frame, int length, int sent, const std::string& fault) {
        const std::vector<uint8_t> bytes(frame, frame + length);
        if (bytes != *last) trace.BeginAccess();
        *last = bytes;
        trace.Sent(frame, length, sent, fault);
    };
    watch.received = [&trace](const uint8_t* bytes, int received, int expected) { trace.Received(bytes, received, expected); };
    return watch;
}

OwnLine::OwnLine(const SessionSettings& options) : trace_(options.trace, stderr, options.traceFile)
{
    path_ = options.port;
    if (path_.empty()) {
        simulator_ = std::make_unique<Simulator>(options.simulator, EmbeddedSimulatorArguments(options.station));
        path_ = simulator_->PortPath();
        if (options.trace) trace_.Note("simulator started on " + path_);
    }
    std::vector<std::string> notes;
    line_ = host::OpenLine(path_, options.line, notes);
    line_->SetNoteSink([this](const std::string& text) { trace_.Note(text); });
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
    if (options.trace) trace_.Note("line open; speed " + line_->SpeedText() + ", outside the driver");
    watch_ = TraceWatch(trace_);
}

OwnLine::~OwnLine()
{
    line_.reset();  // the line closes before the simulator behind it stops
    simulator_.reset();
}

}  // namespace mbrtu::host
