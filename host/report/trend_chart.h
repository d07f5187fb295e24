// Trend charts on the wall clock: one or several tags over the poll's
// times, a number as a line, a bit as a step trace from 0 to 1, a failed
// reading as a gap. Inline SVG, no script.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace mbrtu::host {

// The readings a chart keeps, the latest ones: a day-long poll's page stays
// small enough to open.
inline constexpr std::size_t MaxTrendPoints = 2000;

struct TrendPoint {
    std::chrono::system_clock::time_point at;
    std::optional<double> value;  // none: the reading failed
};

struct Trend {
    std::deque<TrendPoint> points;
    // A value that is not finite is kept as a gap.
    void Add(std::chrono::system_clock::time_point at, std::optional<double> value);
};

struct ChartLine {
    std::string label;  // the tag's name with its unit
    const Trend* trend = nullptr;
    bool bit = false;
};

// The distance between two ticks of a time axis over `span`: 1, 2, 5, 10,
// 15 or 30 seconds or minutes, or 1, 2, 3, 6 or 12 hours, or days; at most
// six ticks.
std::chrono::seconds TickStep(std::chrono::duration<double> span);

// The chart's SVG. Several lines share one chart, with a legend.
std::string ChartSvg(const std::string& title, const std::vector<ChartLine>& lines);

}  // namespace mbrtu::host
