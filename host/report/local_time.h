// Times as a person on site reads them: the local zone, with its offset
// from UTC shown, so a page read elsewhere still says when.
#pragma once

#include <chrono>
#include <string>

namespace mbrtu::host {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offsetMinutes = 0;  // east of UTC
};

LocalTime LocalTimeOf(std::chrono::system_clock::time_point at);

// "16:15:39"
std::string ClockText(std::chrono::system_clock::time_point at);
// "UTC+01:00"
std::string OffsetText(int offsetMinutes);
// "2026-12-30 16:15:39 UTC+01:00"
std::string LocalStamp(std::chrono::system_clock::time_point at);

}  // namespace mbrtu::host
