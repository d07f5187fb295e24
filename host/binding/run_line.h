// The line a run works on, set up once for the driver's session and for the
// host's own frames alike: --port, or the embedded simulator started for want
// of one, opened with the line settings and its notes sent to the trace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/binding/session_settings.h"
#include "host/line/line.h"
#include "host/line/simulator.h"
#include "host/report/trace.h"

namespace mbrtu::host {

class RunLine {
public:
    // Starts the simulator when no --port is given; throws HostError (Setup)
    // when it cannot. Open then opens the port.
    RunLine(const SessionSettings& settings, Trace& trace);
    ~RunLine();
    RunLine(const RunLine&) = delete;
    RunLine& operator=(const RunLine&) = delete;

    // Opens the port (again), the line's notes to the trace; what the port
    // could not take of the line settings is kept in Notes. Throws HostError
    // (Setup) when the port cannot be opened.
    Line& Open();
    // Closes the line (the simulator keeps running).
    void Close() { line_.reset(); }

    Line* line() { return line_.get(); }
    const std::string& Path() const { return path_; }
    const std::vector<std::string>& Notes() const { return notes_; }
    // The notes on stderr, as a command that opens one line shows them.
    void PrintNotes() const;

private:
    const SessionSettings& settings_;
    Trace& trace_;
    std::unique_ptr<Simulator> simulator_;
    std::unique_ptr<Line> line_;
    std::string path_;
    std::vector<std::string> notes_;
};

}  // namespace mbrtu::host
