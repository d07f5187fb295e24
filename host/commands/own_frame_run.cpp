#include "host/commands/own_frame_run.h"

#include <cstdio>

#include "host/base/errors.h"
#include "host/line/plain_read.h"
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

int OwnFrameRun::SilentOn(const std::string& headline, const FrameReply& silent, const FrameReply& plainRead,
                          const std::string& functions) const
{
    if (!ShowsStation(plainRead)) {
        return Failed(headline, silent, " (to " + functions + ", nor to a plain read of holding register 0)");
    }
    std::fprintf(stderr,
                 "mbrtu-host: %s: %s (to %s)\n  cause: the station answers a plain read of holding register 0 (%s) but not %s: "
                 "it does not serve %s and stays silent instead of refusing\n",
                 headline.c_str(), VerdictText(silent).c_str(), functions.c_str(), VerdictText(plainRead).c_str(),
                 functions.c_str(), functions.find(" or ") != std::string::npos ? "them" : "it");
    return static_cast<int>(ExitStatus::ExchangeFailed);
}

}  // namespace mbrtu::host
