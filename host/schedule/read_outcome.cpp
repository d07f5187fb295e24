/*
 * Sorts a read's failure kind into one of three ends, works out what it showed of the station, and
 * picks the cause line from such an outcome.
 */
#include "host/schedule/read_outcome.h"

namespace mbrtu::host {

ReadOutcome OutcomeOf(FailureKind kind, bool sent, Presence exchangesShowed)
{
    ReadOutcome r;
    r.kind = kind;
    r.sent = sent;
    r.end = kind == ExchangeOutcome::Good  ? ReadOutcome::End::Ok
            : kind == AccessFault::Stopped ? ReadOutcome::End::Stopped
                                           : ReadOutcome::End::Failed;
    if (!sent || r.end == ReadOutcome::End::Stopped) {
        r.presence = Presence::Absent;
    } else {
        // A read cut in two, answered and then silent, has the kind Silent yet keeps the Answered
        // its first half showed.
        r.presence = exchangesShowed != Presence::Absent ? exchangesShowed : PresenceOf(kind);
    }
    if (r.end == ReadOutcome::End::Stopped) r.failure = FailureKindName(kind);
    return r;
}

std::string CauseShown(const ReadOutcome& read, unsigned station, bool stationAnswered)
{
    // With the port gone, silence tells nothing about the register.
    if (read.end == ReadOutcome::End::Failed && stationAnswered && !read.portGone && read.kind == ExchangeOutcome::Silent) {
        return "station " + std::to_string(station) + " answers; this register may not exist on the device";
    }
    return read.cause;
}

}  // namespace mbrtu::host
