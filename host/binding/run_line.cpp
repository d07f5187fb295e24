/*
 * Settles the port path once, starting a simulator when none is given, then opens the line on that
 * path as often as asked.
 */
#include "host/binding/run_line.h"

#include <cstdio>

namespace mbrtu::host {

RunLine::RunLine(const SessionSettings& settings, Trace& trace) : settings_(settings), trace_(trace), path_(settings.port)
{
    if (!path_.empty()) return;
    simulator_ = std::make_unique<Simulator>(settings.simulator, EmbeddedSimulatorArguments(settings.station));
    path_ = simulator_->PortPath();
    if (settings.trace) trace_.Note("simulator started on " + path_);
}

RunLine::~RunLine()
{
    line_.reset();  // the line closes before the simulator behind it stops
    simulator_.reset();
}

Line& RunLine::Open()
{
    // The old line closes before the same path is opened again; if OpenLine throws, line() stays
    // null.
    line_.reset();
    notes_.clear();
    line_ = OpenLine(path_, settings_.line, notes_);
    line_->SetNoteSink([this](const std::string& text) { trace_.Note(text); });
    return *line_;
}

void RunLine::PrintNotes() const
{
    for (const std::string& note : notes_) std::fprintf(stderr, "%s\n", note.c_str());
}

}  // namespace mbrtu::host
