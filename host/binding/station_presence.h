// Whether an access's end shows a station on the line, and how cleanly: the
// one rule behind scan's list of stations and poll's and check's probes,
// read from the presence column of the outcome and access-fault rows.
#pragma once

#include "host/binding/failure.h"

namespace mbrtu::host {

// From how the access ended (ExchangeOutcome::Good: it succeeded).
inline Presence PresenceOf(FailureKind kind) { return RowOf(kind).presence; }

}  // namespace mbrtu::host
