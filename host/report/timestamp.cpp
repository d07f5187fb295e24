/*
 * Gives the current time as one wall-clock reading plus the steady time elapsed since, and formats
 * time points as UTC text. The first WallNow call fixes the anchor for the rest of the process.
 * Rfc3339 keeps no state and also takes times before 1970.
 */
#include "host/report/timestamp.h"

#include <cstdio>

namespace mbrtu::host {
namespace {

struct Anchor {
    std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
    std::chrono::steady_clock::time_point steady = std::chrono::steady_clock::now();
};

const Anchor& TheAnchor()
{
    static const Anchor anchor;
    return anchor;
}

}  // namespace

std::chrono::system_clock::time_point WallNow()
{
    const Anchor& a = TheAnchor();
    return a.wall +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::steady_clock::now() - a.steady);
}

std::string Rfc3339(std::chrono::system_clock::time_point at, int digits)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(at.time_since_epoch()).count();
    constexpr long long MicrosPerDay = 86'400'000'000LL;
    long long days = micros / MicrosPerDay;
    long long inDay = micros % MicrosPerDay;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -1
    // microsecond becomes day -1 at 23:59:59.999999.
    if (inDay < 0) {
        inDay += MicrosPerDay;
        --days;
    }
    const year_month_day date{sys_days{std::chrono::days{days}}};
    const long long seconds = inDay / 1'000'000;
    // Digits are cut, not rounded: 999,999 microseconds print as .999, so nothing carries into the
    // seconds.
    const long long fraction = digits >= 6 ? inDay % 1'000'000 : (inDay % 1'000'000) / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%0*lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600, seconds / 60 % 60,
                  seconds % 60, digits >= 6 ? 6 : 3, fraction);
    return text;
}

}  // namespace mbrtu::host
