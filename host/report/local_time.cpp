/*
 * Turns a moment into local calendar fields and prints them as a clock time, a UTC offset or a
 * full stamp. ClockText and LocalStamp both start from LocalTimeOf, which finds the offset by
 * counting seconds for the local and the UTC reading and subtracting.
 */
#include "host/report/local_time.h"

#include <cstdio>
#include <ctime>

namespace mbrtu::host {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(int year, int month, int day)
{
    // The year is counted from March, so a leap day falls at its end: 1970-01-01 becomes year
    // 1969, month index 10, day of year 306, and the sum comes to 0.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

long long SecondsOf(const std::tm& t)
{
    // The date is counted along with the clock time, so a difference holds across midnight: 00:30
    // on the 1st less 23:30 the day before is 3600.
    return DaysFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

}  // namespace

LocalTime LocalTimeOf(std::chrono::system_clock::time_point at)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
    gmtime_s(&utc, &seconds);
#else
    localtime_r(&seconds, &local);
    gmtime_r(&seconds, &utc);
#endif
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // The zone's offset at that moment, summer time included, from the two readings of one instant.
    t.offsetMinutes = static_cast<int>((SecondsOf(local) - SecondsOf(utc)) / 60);
    return t;
}

std::string ClockText(std::chrono::system_clock::time_point at)
{
    const LocalTime t = LocalTimeOf(at);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

std::string OffsetText(int offsetMinutes)
{
    // The sign is printed apart from the digits: -30 gives UTC-00:30, where the hours alone would
    // be 0 and lose it.
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', magnitude / 60 % 100, magnitude % 60);
    return text;
}

std::string LocalStamp(std::chrono::system_clock::time_point at)
{
    const LocalTime t = LocalTimeOf(at);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d ", t.year % 10000, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text + OffsetText(t.offsetMinutes);
}

}  // namespace mbrtu::host
