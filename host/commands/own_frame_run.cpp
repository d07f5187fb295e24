#include "host/commands/own_frame_run.h"

#include <cstdio>

#include "host/base/errors.h"
#include "host/report/frame_verdicts.h"

namespace mbrtu::host {

int OwnFrameRun::Stopped(const std::string& what, const char* detail) const
{
    std::fprintf(stderr, "mbrtu-host: %s: stopped by a signal%s\n", what.c_str(), detail);
    return StoppedExitStatus;
}

int OwnFrameRun::Failed(const std::string& headline, const FrameReply& reply, const std::string& after, bool traceHint) const
{
    const bool hint = traceHint && !options_.trace;
    std::fprintf(stderr, "mbrtu-host: %s: %s%s\n  cause: %s%s\n", headline.c_str(), VerdictText(reply).c_str(), after.c_str(),
                 RowOf(reply.outcome).cause, hint ? " (--trace shows every frame)" : "");
    return static_cast<int>(ExitStatus::ExchangeFailed);
}

}  // namespace mbrtu::host
