// What one data-access step came to. Folded into 1 or 0 only at the PLC_ entries.
#pragma once

#include <cstdint>

#include "modbus/transact.h"

namespace mbrtu {

enum class AccessResult {
    Ok,
    NotServed,     // no operation for this kind, area or direction: nothing was sent
    Refused,       // a served kind, but this request the driver will not make (too long, a bit
                   // byte past 15, a read from the broadcast station): nothing was sent
    OutOfRange,    // an element of the request lies outside 0..65535: nothing was sent
    LineFailed,    // the exchange failed; the station's bit is set
    EchoMismatch,  // a write's echo differs from what was sent; not retried
};

constexpr AccessResult FromTransact(TransactResult r)
{
    if (r == TransactResult::Ok) return AccessResult::Ok;
    return r == TransactResult::Refused ? AccessResult::Refused : AccessResult::LineFailed;
}

constexpr int32_t AtBoundary(AccessResult r) { return r == AccessResult::Ok ? 1 : 0; }

}  // namespace mbrtu
