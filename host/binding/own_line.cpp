/*
 * Sets up the line the host sends its own frames on, then builds the watch that feeds every frame
 * and reply to the record.
 */
#include "host/binding/own_line.h"

#include <cstdio>
#include <memory>

namespace mbrtu::host {

FrameWatch RecordWatch(ExchangeRecord& record)
{
    // Shared, so every copy of the sent callback compares against the same last frame.
    auto last = std::make_shared<std::vector<uint8_t>>();
    FrameWatch watch;
    watch.discarded = [&record](int bytes) { record.Discarded(bytes); };
    watch.sent = [&record, last](const uint8_t* frame, int length, int sent, const std::string& fault, LineFault kind) {
        const std::vector<uint8_t> bytes(frame, frame + length);
        // The list starts empty, so a first non-empty frame begins an access; frames A, A, B make
        // two.
        if (bytes != *last) record.BeginAccess();
        *last = bytes;
        record.Sent(frame, length, sent, fault, kind);
    };
    watch.received = [&record](const FrameReply& r) {
        record.Answered(r.bytes.data(), static_cast<int>(r.bytes.size()), r.expected, r.outcome, r.exceptionCode);
    };
    return watch;
}

OwnLine::OwnLine(const SessionSettings& settings)
    : trace_(record_, settings.trace, stderr, settings.traceFile), run_(settings, trace_)
{
    if (trace_.Shows()) record_.Listen(&trace_);
    run_.Open();
    run_.PrintNotes();
    // The line pointer is null until Open has run.
    if (settings.trace) trace_.Note("line open; speed " + run_.line()->SpeedText() + ", outside the driver");
    watch_ = RecordWatch(record_);
}

}  // namespace mbrtu::host
