// Whether a probe's answer shows a station on the line, and how cleanly:
// the rule behind scan's list of stations.
#pragma once

#include "host/binding/failure.h"

namespace mbrtu::host {

enum class Presence {
    Absent,    // nothing of its own came back: silent, another station, nothing sent
    Answered,  // a good reply
    Refused,   // an exception: the station is there and said no
    Garbled,   // its bytes came back spoiled (bad CRC, cut short, not matching the request):
               // there, but most likely at other line settings
};

// From how the probe's read ended (FailureKind::None: it succeeded).
Presence PresenceOf(FailureKind kind);

// Clean answers (a value or an exception) before garbled ones.
inline bool CleanAnswer(Presence presence) { return presence == Presence::Answered || presence == Presence::Refused; }

}  // namespace mbrtu::host
