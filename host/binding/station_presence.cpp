#include "host/binding/station_presence.h"

namespace mbrtu::host {

Presence PresenceOf(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None: return Presence::Answered;
    case FailureKind::Exception: return Presence::Refused;
    case FailureKind::Short:
    case FailureKind::BadCrc:
    case FailureKind::WrongFunction:
    case FailureKind::ReplyMismatch:
    case FailureKind::ByteCount: return Presence::Garbled;
    // A reply from another station says nothing of this one: it may be a
    // late answer to the probe before.
    case FailureKind::WrongStation:
    case FailureKind::Silent:
    case FailureKind::EchoDiffers:
    case FailureKind::ShortSend:
    // What the line or the adapter did says nothing of the station.
    case FailureKind::NotSent:
    case FailureKind::ConnectionClosed:
    case FailureKind::AdapterEcho:
    case FailureKind::NoEcho:
    case FailureKind::BroadcastAwaited:
    case FailureKind::Stopped:
    case FailureKind::PortGone:
    case FailureKind::Refused: break;
    }
    return Presence::Absent;
}

}  // namespace mbrtu::host
