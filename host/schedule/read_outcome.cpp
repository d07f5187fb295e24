#include "host/schedule/read_outcome.h"

namespace mbrtu::host {

ReadOutcome OutcomeOf(FailureKind kind, bool sent, bool anyGood)
{
    ReadOutcome r;
    r.kind = kind;
    r.sent = sent;
    r.end = kind == FailureKind::None      ? ReadOutcome::End::Ok
            : kind == FailureKind::Stopped ? ReadOutcome::End::Stopped
                                           : ReadOutcome::End::Failed;
    if (!sent || r.end == ReadOutcome::End::Stopped) {
        r.presence = Presence::Absent;
    } else {
        r.presence = anyGood ? Presence::Answered : PresenceOf(kind);
    }
    if (r.end == ReadOutcome::End::Stopped) r.failure = FailureKindName(FailureKind::Stopped);
    return r;
}

}  // namespace mbrtu::host
