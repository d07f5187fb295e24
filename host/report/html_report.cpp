#include "host/report/html_report.h"

#include <cmath>
#include <cstdio>

#include "host/base/outside_text.h"
#include "host/report/report_file.h"

namespace mbrtu::host {
namespace {

// The chart's frame, in SVG user units.
constexpr double ChartWidth = 640;
constexpr double ChartHeight = 200;
constexpr double LeftMargin = 72;
constexpr double RightMargin = 16;
constexpr double TopMargin = 16;
constexpr double BottomMargin = 28;
constexpr double PlotWidth = ChartWidth - LeftMargin - RightMargin;
constexpr double PlotHeight = ChartHeight - TopMargin - BottomMargin;
constexpr double MarkRadius = 3.5;
constexpr int ReloadSeconds = 5;

// No script, font, style or image from anywhere: even text that escaped
// escaping could not run or fetch.
constexpr const char* ContentPolicy = "default-src 'none'; style-src 'unsafe-inline'";

constexpr const char* Style = R"(body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}
h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}
table{border-collapse:collapse;margin:.5em 0}th,td{border:1px solid #bbb;padding:.25em .6em;text-align:left}
th{background:#e8eef4}td.value{font-family:monospace;text-align:right}
tr.failed td{background:#fde8e8}.status-ok{color:#16702c;font-weight:bold}.status-failed{color:#b3261e;font-weight:bold}
figure{margin:1em 0}figcaption{font-weight:bold;margin-bottom:.3em}
svg.trend{border:1px solid #ccc;background:#fcfcfc}
.axis{stroke:#444;stroke-width:1}.grid{stroke:#ddd;stroke-width:1}.line{fill:none;stroke:#1f5fa8;stroke-width:1.5}
.point{fill:#1f5fa8}.min{fill:#16702c}.max{fill:#b3261e}.gap{stroke:#b3261e;stroke-width:2}
text{font-size:11px;fill:#333}
)";

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Coordinate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string DataCell(const std::string& text, const char* cls = nullptr)
{
    std::string out = "<td";
    if (cls != nullptr) out += std::string(" class=\"") + cls + "\"";
    return out + ">" + HtmlEscape(text) + "</td>";
}

std::string Chart(const ReportTag& tag)
{
    const std::size_t n = tag.trend.size();
    std::optional<std::size_t> lowest;
    std::optional<std::size_t> highest;
    for (std::size_t i = 0; i < n; ++i) {
        if (!tag.trend[i]) continue;
        if (!lowest || *tag.trend[i] < *tag.trend[*lowest]) lowest = i;
        if (!highest || *tag.trend[i] > *tag.trend[*highest]) highest = i;
    }
    const std::string label = tag.name + (tag.unit.empty() ? "" : " (" + tag.unit + ")");
    std::string svg = "<figure><figcaption>" + HtmlEscape(label) + "</figcaption>\n";
    svg += "<svg class=\"trend\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Coordinate(ChartWidth) + "\" height=\"" +
           Coordinate(ChartHeight) + "\" viewBox=\"0 0 " + Coordinate(ChartWidth) + " " + Coordinate(ChartHeight) +
           "\" role=\"img\" aria-label=\"" + HtmlEscape("trend of " + label) + "\">\n";

    double low = lowest ? *tag.trend[*lowest] : 0;
    double high = highest ? *tag.trend[*highest] : 1;
    if (high - low <= 0) {
        // A flat line sits in the middle of a band around its value.
        const double pad = std::fabs(low) > 0 ? std::fabs(low) * 0.1 : 1;
        low -= pad;
        high += pad;
    }
    const auto x = [&](std::size_t i) {
        return LeftMargin + (n > 1 ? PlotWidth * static_cast<double>(i) / (n - 1) : PlotWidth / 2);
    };
    const auto y = [&](double v) { return TopMargin + PlotHeight * (high - v) / (high - low); };

    // Axes, with the value range on the left and the rounds below.
    const std::string bottom = Coordinate(TopMargin + PlotHeight);
    svg += "<line class=\"axis\" x1=\"" + Coordinate(LeftMargin) + "\" y1=\"" + Coordinate(TopMargin) + "\" x2=\"" +
           Coordinate(LeftMargin) + "\" y2=\"" + bottom + "\"/>\n";
    svg += "<line class=\"axis\" x1=\"" + Coordinate(LeftMargin) + "\" y1=\"" + bottom + "\" x2=\"" +
           Coordinate(LeftMargin + PlotWidth) + "\" y2=\"" + bottom + "\"/>\n";
    for (const double v : {high, (high + low) / 2, low}) {
        svg += "<line class=\"grid\" x1=\"" + Coordinate(LeftMargin + 1) + "\" y1=\"" + Coordinate(y(v)) + "\" x2=\"" +
               Coordinate(LeftMargin + PlotWidth) + "\" y2=\"" + Coordinate(y(v)) + "\"/>";
        svg += "<text x=\"" + Coordinate(LeftMargin - 6) + "\" y=\"" + Coordinate(y(v) + 4) + "\" text-anchor=\"end\">" +
               HtmlEscape(Number(v)) + "</text>\n";
    }
    const int first = tag.firstTrendRound;
    const int last = tag.firstTrendRound + static_cast<int>(n) - 1;
    svg += "<text x=\"" + Coordinate(LeftMargin) + "\" y=\"" + Coordinate(ChartHeight - 8) + "\">round " +
           std::to_string(first) + "</text>";
    if (n > 1) {
        svg += "<text x=\"" + Coordinate(LeftMargin + PlotWidth) + "\" y=\"" + Coordinate(ChartHeight - 8) +
               "\" text-anchor=\"end\">round " + std::to_string(last) + "</text>";
    }
    svg += "\n";

    // The line, broken where a round failed; a value alone between gaps is a dot.
    std::string path;
    for (std::size_t i = 0; i < n; ++i) {
        if (!tag.trend[i]) continue;
        const bool joined = i > 0 && tag.trend[i - 1];
        const bool continues = i + 1 < n && tag.trend[i + 1];
        if (!joined && !continues) {
            svg += "<circle class=\"point\" cx=\"" + Coordinate(x(i)) + "\" cy=\"" + Coordinate(y(*tag.trend[i])) +
                   "\" r=\"2\"/>";
            continue;
        }
        path += (joined ? "L" : "M") + Coordinate(x(i)) + " " + Coordinate(y(*tag.trend[i]));
    }
    if (!path.empty()) svg += "<path class=\"line\" d=\"" + path + "\"/>\n";
    for (std::size_t i = 0; i < n; ++i) {
        if (tag.trend[i]) continue;
        svg += "<line class=\"gap\" x1=\"" + Coordinate(x(i)) + "\" y1=\"" + Coordinate(TopMargin + PlotHeight - 6) +
               "\" x2=\"" + Coordinate(x(i)) + "\" y2=\"" + bottom + "\"><title>round " +
               std::to_string(first + static_cast<int>(i)) + " failed</title></line>";
    }
    const auto mark = [&](std::size_t i, const char* cls, const char* word) {
        const double v = *tag.trend[i];
        const std::string text = std::string(word) + " " + Number(v) + " (round " +
                                 std::to_string(first + static_cast<int>(i)) + ")";
        const double tx = std::min(x(i) + 6, LeftMargin + PlotWidth - 4);
        const bool right = x(i) + 6 > LeftMargin + PlotWidth * 0.7;
        svg += "\n<circle class=\"" + std::string(cls) + "\" cx=\"" + Coordinate(x(i)) + "\" cy=\"" + Coordinate(y(v)) +
               "\" r=\"" + Coordinate(MarkRadius) + "\"/><text class=\"" + cls + "-label\" x=\"" +
               Coordinate(right ? x(i) - 6 : tx) + "\" y=\"" + Coordinate(std::max(y(v) - 6, TopMargin + 10)) + "\"" +
               (right ? " text-anchor=\"end\"" : "") + ">" + HtmlEscape(text) + "</text>";
    };
    if (lowest) mark(*lowest, "min", "min");
    if (highest && *highest != *lowest) mark(*highest, "max", "max");
    if (!lowest) {
        svg += "<text x=\"" + Coordinate(LeftMargin + PlotWidth / 2) + "\" y=\"" + Coordinate(TopMargin + PlotHeight / 2) +
               "\" text-anchor=\"middle\">no value read yet</text>";
    }
    return svg + "\n</svg></figure>\n";
}

}  // namespace

void ReportTag::AddRound(std::optional<double> value)
{
    if (value && !std::isfinite(*value)) value.reset();
    trend.push_back(value);
    if (trend.size() > MaxTrendRounds) {
        trend.pop_front();
        ++firstTrendRound;
    }
}

std::string HtmlEscape(const std::string& text)
{
    // Text from outside as the one rule shows it, then made inert as markup.
    std::string out;
    out.reserve(text.size());
    for (const char c : ShownText(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string RenderReport(const ReportPage& page)
{
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
    html += std::string(ReportPageMark) + "\n";
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(ContentPolicy) + "\">\n";
    if (page.running) html += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(ReloadSeconds) + "\">\n";
    html += "<title>" + HtmlEscape(page.title) + "</title>\n<style>" + Style + "</style></head>\n<body>\n";
    html += "<h1>" + HtmlEscape(page.title) + "</h1>\n<p class=\"summary\">" + HtmlEscape(page.summary) + "</p>\n";
    html += "<p class=\"generated\">written " + HtmlEscape(page.generated) + (page.running ? ", still running" : "") + "</p>\n";

    html += "<h2>Tags</h2>\n<table class=\"tags\"><thead><tr><th>name</th><th>reference</th><th>type</th><th>value</th>"
            "<th>unit</th><th>status</th><th>reads</th><th>failed</th><th>last failure</th></tr></thead><tbody>\n";
    for (const ReportTag& t : page.tags) {
        const bool ok = !t.lastFailed && !t.lastValue.empty();
        html += std::string("<tr class=\"tag") + (t.lastFailed ? " failed" : "") + "\">";
        html += "<td class=\"name\"" +
                (t.description.empty() ? std::string() : " title=\"" + HtmlEscape(t.description) + "\"") + ">" +
                HtmlEscape(t.name) + "</td>";
        html += DataCell(t.reference, "reference") + DataCell(t.type, "type") + DataCell(t.lastValue, "value") +
                DataCell(t.unit, "unit");
        html += std::string("<td class=\"status ") +
                (ok             ? "status-ok\">ok"
                 : t.lastFailed ? "status-failed\">failed"
                                : "\">-") +
                "</td>";
        html += DataCell(std::to_string(t.reads)) + DataCell(std::to_string(t.failed));
        const std::string failure = t.lastFailure.empty() ? ""
                                                          : t.lastFailure + (t.lastCause.empty() ? "" : ": " + t.lastCause);
        html += DataCell(failure, "failure") + "</tr>\n";
    }
    html += "</tbody></table>\n";

    if (!page.stations.columns.empty()) {
        html += "<h2>Stations</h2>\n<table class=\"stations\"><thead><tr>";
        for (const std::string& c : page.stations.columns) html += "<th>" + HtmlEscape(c) + "</th>";
        html += "</tr></thead><tbody>\n";
        for (const auto& row : page.stations.rows) {
            html += "<tr>";
            for (const auto& cell : row) html += DataCell(cell.text);
            html += "</tr>\n";
        }
        html += "</tbody></table>\n";
    }

    bool charts = false;
    for (const ReportTag& t : page.tags) charts = charts || t.numeric;
    if (charts) {
        html += "<h2>Trends</h2>\n";
        for (const ReportTag& t : page.tags) {
            if (t.numeric) html += Chart(t);
        }
    }
    return html + "</body></html>\n";
}

void WriteReport(const std::string& path, const ReportPage& page) { WritePageFile(path, RenderReport(page)); }

}  // namespace mbrtu::host
