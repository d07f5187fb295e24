// Wall-clock times that never run backwards, in RFC 3339 UTC.
#pragma once

#include <chrono>
#include <string>

namespace mbrtu::host {

// The wall clock read once, then advanced by the steady clock: a run's times
// keep their order and spacing even when the system clock is set meanwhile.
std::chrono::system_clock::time_point WallNow();

// 2026-12-30T09:10:11.123Z (digits 3) or 2026-12-30T09:10:11.123456Z (digits 6).
std::string Rfc3339(std::chrono::system_clock::time_point at, int digits);

}  // namespace mbrtu::host
