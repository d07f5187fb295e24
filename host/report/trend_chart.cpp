/*
 * Turns readings over time into the text of an SVG chart. A trend holds a bounded queue of
 * readings; ChartSvg goes through every line once to find the span of time and of values, makes
 * from them the two mappings x and y, and places all that depends on a reading through these. It
 * appends in painting order, so grid and axes lie under the traces, and the marks with their
 * labels over them. Nothing is kept between two calls: the same lines in the same time zone give
 * the same text.
 */
#include "host/report/trend_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/report/html_report.h"
#include "host/report/local_time.h"

namespace mbrtu::host {
namespace {

// The chart's frame, in SVG user units.
constexpr double ChartWidth = 720;
constexpr double ChartHeight = 220;
constexpr double LeftMargin = 72;
constexpr double RightMargin = 24;
constexpr double TopMargin = 16;
constexpr double BottomMargin = 40;
// 720 - 72 - 24 = 624 units wide, and below it 220 - 16 - 40 = 164 high; the margins hold the
// labels.
constexpr double PlotWidth = ChartWidth - LeftMargin - RightMargin;
constexpr double PlotHeight = ChartHeight - TopMargin - BottomMargin;
constexpr double MarkRadius = 3.5;
constexpr double LegendRow = 16;
constexpr int MaxTicks = 6;
// Lines beyond these colours take them again from the first.
constexpr std::size_t Colours = 6;

// Must stay in ascending order: TickStep takes the first one that is long enough.
constexpr long long TickSteps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,    600,
                                   900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};

double Seconds(std::chrono::system_clock::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

std::chrono::system_clock::time_point TimeAt(double seconds)
{
    // The cast is needed because a duration in floating point does not convert to the clock's
    // whole ticks by itself; what is finer than a tick is cut off.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
}

std::string Number(double value)
{
    // Six significant digits, so 1234567 is shown as 1.23457e+06 and a label stays short.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string At(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A tick's words: the clock to the second where ticks are seconds apart,
// to the minute where they are minutes or hours apart, the date beyond.
std::string TickText(double seconds, long long step)
{
    const LocalTime t = LocalTimeOf(TimeAt(seconds));
    char text[24];
    if (step < 60) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    } else if (step < 86400) {
        std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
    } else {
        std::snprintf(text, sizeof text, "%02d-%02d", t.month, t.day);
    }
    return text;
}

std::string SvgLine(double x1, double y1, double x2, double y2, const std::string& cls)
{
    return "<line class=\"" + cls + "\" x1=\"" + At(x1) + "\" y1=\"" + At(y1) + "\" x2=\"" + At(x2) + "\" y2=\"" + At(y2) +
           "\"/>";
}

std::string SvgText(double x, double y, const std::string& text, const char* anchor = nullptr, const std::string& cls = "")
{
    // Only the text is escaped. The class and the anchor go in as they are, so they must be plain
    // words.
    return "<text" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") + " x=\"" + At(x) + "\" y=\"" + At(y) + "\"" +
           (anchor ? std::string(" text-anchor=\"") + anchor + "\"" : std::string()) + ">" + HtmlEscape(text) + "</text>";
}

}  // namespace

void Trend::Add(std::chrono::system_clock::time_point at, std::optional<double> value)
{
    // Infinity or NaN would spoil the scale of the whole chart through the minimum and maximum, so
    // it counts as a failed reading, which keeps its time.
    if (value && !std::isfinite(*value)) value.reset();
    points.push_back({at, value});
    // One reading comes in at a time, so dropping one is enough: the 2001st pushes out the first.
    if (points.size() > MaxTrendPoints) points.pop_front();
}

std::chrono::seconds TickStep(std::chrono::duration<double> span)
{
    for (const long long step : TickSteps) {
        // An hour over 600 s is exactly 6, so its ticks are ten minutes apart; 3601 s already
        // takes the next step, 900. A span of zero gives 1 s.
        if (span.count() / static_cast<double>(step) <= MaxTicks) return std::chrono::seconds(step);
    }
    // Weeks at a time beyond.
    const auto weeks = static_cast<long long>(std::ceil(span.count() / (MaxTicks * 604800.0)));
    // Fifty days are 4320000 s, more than six weeks, so 4320000 / 3628800 rounds up to 2 and the
    // ticks are two weeks apart.
    return std::chrono::seconds(weeks * 604800);
}

// Each line's trend must be set and outlive the call, as it is read through the pointer without a
// check. A trend without points is allowed.
std::string ChartSvg(const std::string& title, const std::vector<ChartLine>& lines)
{
    // The span of time and of values over every line.
    std::optional<double> first, last, low, high;
    // One line of numbers among bits is enough to put them all on the scale of numbers; a chart
    // without lines uses that scale too.
    bool allBits = !lines.empty();
    for (const ChartLine& l : lines) {
        allBits = allBits && l.bit;
        for (const TrendPoint& p : l.trend->points) {
            const double t = Seconds(p.at);
            first = first ? std::min(*first, t) : t;
            last = last ? std::max(*last, t) : t;
            // A failed reading has already widened the span of time, so a gap at either end of the
            // chart keeps its place on the axis.
            if (!p.value) continue;
            low = low ? std::min(*low, *p.value) : *p.value;
            high = high ? std::max(*high, *p.value) : *p.value;
        }
    }
    const bool legend = lines.size() > 1;
    // The legend goes below the chart and takes nothing from the plot: two lines make it 220 + 32
    // = 252 high.
    const double height = ChartHeight + (legend ? LegendRow * static_cast<double>(lines.size()) : 0);
    std::string svg = "<svg class=\"trend\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + At(ChartWidth) + "\" height=\"" +
                      At(height) + "\" viewBox=\"0 0 " + At(ChartWidth) + " " + At(height) + "\" role=\"img\" aria-label=\"" +
                      HtmlEscape("trend of " + title) + "\">\n";

    double vLow = low.value_or(0);
    double vHigh = high.value_or(1);
    if (allBits) {
        vLow = 0;
        vHigh = 1;
    }
    // Without this band y would divide by zero. A constant 50 gets 45 to 55, a constant 0 gets -1
    // to 1.
    if (vHigh - vLow <= 0) {
        // A flat line sits in the middle of a band around its value.
        const double pad = std::fabs(vLow) > 0 ? std::fabs(vLow) * 0.1 : 1;
        vLow -= pad;
        vHigh += pad;
    }
    // Bits keep a little room above 1 and below 0, so the trace is seen on the frame.
    const double yLow = allBits ? -0.1 : vLow;
    const double yHigh = allBits ? 1.1 : vHigh;
    const double t0 = first.value_or(0);
    const double t1 = last.value_or(0);
    const double span = t1 - t0;
    // Readings at one single moment have no span to divide by and go to the middle, 72 + 312 =
    // 384.
    const auto x = [&](double t) { return LeftMargin + (span > 0 ? PlotWidth * (t - t0) / span : PlotWidth / 2); };
    // SVG counts y downwards, so the value is taken from the top: yHigh lands on 16 and yLow on
    // 180.
    const auto y = [&](double v) { return TopMargin + PlotHeight * (yHigh - v) / (yHigh - yLow); };
    const double bottom = TopMargin + PlotHeight;

    svg += SvgLine(LeftMargin, TopMargin, LeftMargin, bottom, "axis") +
           SvgLine(LeftMargin, bottom, LeftMargin + PlotWidth, bottom, "axis") + "\n";
    const std::vector<double> levels = allBits ? std::vector<double>{1, 0}
                                               : std::vector<double>{vHigh, (vHigh + vLow) / 2, vLow};
    for (const double v : levels) {
        // The label's baseline is 4 units below its grid line, which puts the digits level with
        // the line.
        svg += SvgLine(LeftMargin + 1, y(v), LeftMargin + PlotWidth, y(v), "grid") +
               SvgText(LeftMargin - 6, y(v) + 4, Number(v), "end") + "\n";
    }

    // The time axis: ticks on round local times, the zone's offset named once.
    if (first) {
        // A chart whose readings all failed still gets its time axis; only one with no points has
        // none.
        const long long step = TickStep(std::chrono::duration<double>(span)).count();
        const double shift = LocalTimeOf(TimeAt(t0)).offsetMinutes * 60.0;
        const double stepSeconds = static_cast<double>(step);
        // Rounds up in local time, then goes back to UTC. With t0 = 1000 s, an offset of +05:30
        // and hourly steps, 20800 rounds up to 21600, less 19800 is 1800: 06:00 local. Rounding in
        // UTC would put the ticks on half hours there.
        double tick = std::ceil((t0 + shift) / stepSeconds) * stepSeconds - shift;
        if (span <= 0) tick = t0;
        // The small allowance keeps a tick that falls on the last reading, which rounding in
        // floating point could push just past it.
        for (; tick <= t1 + 1e-6; tick += stepSeconds) {
            svg += "<g class=\"tick\">" + SvgLine(x(tick), bottom, x(tick), bottom + 4, "axis") +
                   SvgText(x(tick), bottom + 15, TickText(tick, span > 0 ? step : 1), "middle") + "</g>";
            if (span <= 0) break;
        }
        svg += SvgText(LeftMargin + PlotWidth, ChartHeight - 6,
                       "local time, " + OffsetText(LocalTimeOf(TimeAt(t0)).offsetMinutes), "end", "zone") +
               "\n";
    }

    for (std::size_t n = 0; n < lines.size(); ++n) {
        const ChartLine& l = lines[n];
        const std::deque<TrendPoint>& p = l.trend->points;
        const std::string colour = std::to_string(n % Colours);
        // Broken where a reading failed; a value alone between gaps is a dot.
        // A bit holds its value until the next reading, then steps.
        std::string path;
        std::string dots;
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!p[i].value) continue;
            const double xi = x(Seconds(p[i].at));
            const double yi = y(*p[i].value);
            // Neighbours in the queue decide, not the time between them. For 5, none, 7, 8 the 5
            // becomes a dot, the 7 starts a new piece of path and the 8 is joined to it.
            const bool joined = i > 0 && p[i - 1].value;
            const bool continues = i + 1 < p.size() && p[i + 1].value;
            if (!joined && !continues) {
                dots += "<circle class=\"point c" + colour + "\" cx=\"" + At(xi) + "\" cy=\"" + At(yi) + "\" r=\"2\"/>";
                continue;
            }
            if (!joined) {
                path += "M" + At(xi) + " " + At(yi);
            } else if (l.bit) {
                // Across at the old value to the new time, then up or down to the new value. A
                // slanted line would show values a bit never has.
                path += "H" + At(xi) + "V" + At(yi);
            } else {
                path += "L" + At(xi) + " " + At(yi);
            }
        }
        svg += "<g class=\"series\" data-tag=\"" + HtmlEscape(l.label) + "\">";
        if (!path.empty()) {
            svg += std::string("<path class=\"") + (l.bit ? "step" : "line") + " c" + colour + "\" d=\"" + path + "\"/>";
        }
        svg += dots;
        // Each failed reading is a short stroke standing on the time axis, so it is seen even
        // where no trace is near; its title tells when it failed.
        for (const TrendPoint& q : p) {
            if (q.value) continue;
            const double xq = x(Seconds(q.at));
            svg += "<line class=\"gap\" x1=\"" + At(xq) + "\" y1=\"" + At(bottom - 6) + "\" x2=\"" + At(xq) + "\" y2=\"" +
                   At(bottom) + "\"><title>" + HtmlEscape(l.label + ": failed at " + ClockText(q.at)) + "</title></line>";
        }
        svg += "</g>\n";

        // The lowest and highest values of a chart of one number, with when they were read.
        if (legend || l.bit) continue;
        std::optional<std::size_t> lowest, highest;
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!p[i].value) continue;
            // Strict comparisons keep the earliest of equal values, here and for the highest.
            if (!lowest || *p[i].value < *p[*lowest].value) lowest = i;
            if (!highest || *p[i].value > *p[*highest].value) highest = i;
        }
        const auto mark = [&](std::size_t i, const char* cls, const char* word) {
            const double xi = x(Seconds(p[i].at));
            const double v = *p[i].value;
            // Past 70 % of the plot, from x = 502.8 on, the label goes to the left of its mark so
            // that it does not run out of the frame.
            const bool right = xi + 6 > LeftMargin + PlotWidth * 0.7;
            svg += "<circle class=\"" + std::string(cls) + "\" cx=\"" + At(xi) + "\" cy=\"" + At(y(v)) + "\" r=\"" +
                   At(MarkRadius) + "\"/>" +
                   SvgText(right ? xi - 6 : xi + 6, std::max(y(v) - 6, TopMargin + 10),
                           std::string(word) + " " + Number(v) + " (" + ClockText(p[i].at) + ")", right ? "end" : nullptr,
                           std::string(cls) + "-label") +
                   "\n";
        };
        if (lowest) mark(*lowest, "min", "min");
        // When all values are equal both indexes are the first reading's, and one mark is enough.
        // A highest exists whenever a lowest does.
        if (highest && *highest != *lowest) mark(*highest, "max", "max");
    }
    if (!low) svg += SvgText(LeftMargin + PlotWidth / 2, TopMargin + PlotHeight / 2, "no value read yet", "middle");

    if (legend) {
        for (std::size_t n = 0; n < lines.size(); ++n) {
            // The first row's swatch is at 224 and the next at 240, in the height added for the
            // legend above.
            const double ly = ChartHeight + LegendRow * static_cast<double>(n) + 4;
            svg += "<g class=\"legend\"><rect class=\"c" + std::to_string(n % Colours) + "\" x=\"" + At(LeftMargin) +
                   "\" y=\"" + At(ly) + "\" width=\"14\" height=\"8\"/>" + SvgText(LeftMargin + 20, ly + 8, lines[n].label) +
                   "</g>\n";
        }
    }
    return svg + "</svg>";
}

}  // namespace mbrtu::host
