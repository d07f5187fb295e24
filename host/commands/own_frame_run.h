// What raw, ident and diag do alike around the frames they send of their
// own: the line opened, the stop signals caught only while the frames pass,
// and a stop or a failed exchange worded one way.
#pragma once

#include <string>

#include "host/binding/own_line.h"
#include "host/commands/options.h"
#include "host/line/frame_exchange.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {

class OwnFrameRun {
public:
    // Opens the line the options name (see OwnLine), for as long as the run lasts.
    explicit OwnFrameRun(const Options& options) : options_(options), own_(options) {}

    // exchanges(line, watch), with the stop signals caught; its result handed back.
    template <typename Exchanges>
    auto Exchange(Exchanges&& exchanges)
    {
        const StopSignalScope stopSignals;
        return exchanges(own_.line(), own_.watch());
    }

    // "mbrtu-host: WHAT: stopped by a signal[DETAIL]"; the stopped status.
    int Stopped(const std::string& what, const char* detail = "") const;
    // "mbrtu-host: HEADLINE: the verdict[AFTER]" and the cause on a line of its
    // own, pointing to --trace where traceHint asks and it is not on; the
    // status of a failed exchange.
    int Failed(const std::string& headline, const FrameReply& reply, const std::string& after = {},
               bool traceHint = true) const;

    // A station silent on the functions the command sends (`functions`, in
    // words): the plain read after them shows whether it is there. The
    // headline as Failed has it, and a cause line that says which: a station
    // that answers but serves none of them, or nothing answering at all.
    int SilentOn(const std::string& headline, const FrameReply& silent, const FrameReply& plainRead,
                 const std::string& functions) const;

private:
    const Options& options_;
    OwnLine own_;
};

}  // namespace mbrtu::host
