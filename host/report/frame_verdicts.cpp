/*
 * Words the outcome of one exchange, adding the line's fault text when there is one and the
 * station did not answer soundly.
 */
#include "host/report/frame_verdicts.h"

#include "host/line/exchange_record.h"

namespace mbrtu::host {

std::string VerdictText(const FrameReply& r)
{
    const std::string text = DescribeOutcome(r.outcome, r.request, r.bytes, r.expected, r.exceptionCode);
    if (r.lineFault.empty() || Answered(r.outcome)) return text;
    return text + (r.sent ? "; " : ": ") + r.lineFault;
}

}  // namespace mbrtu::host
