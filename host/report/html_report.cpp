/*
 * Builds the report page as one string and hands it to WritePageFile. RenderReport writes the
 * head, then joins the sections, each made by a helper that returns finished HTML; most helpers
 * return an empty string when they have nothing to show, so their heading goes too. Text from the
 * page's data passes through HtmlEscape once, mostly inside DataCell, so the helpers take it raw.
 * EventList and ReportTag::Count keep the data that the caller gathers between renderings;
 * rendering itself changes none of it.
 */
#include "host/report/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/base/outside_text.h"
#include "host/report/local_time.h"
#include "host/report/report_file.h"

namespace mbrtu::host {
namespace {

constexpr int ReloadSeconds = 5;

// No script, font, style or image from anywhere: even text that escaped
// escaping could not run or fetch.
constexpr const char* ContentPolicy = "default-src 'none'; style-src 'unsafe-inline'";

// The functions below write these class names as plain strings, so a class renamed in one place
// loses its look unless it is renamed in the other.
constexpr const char* Style = R"(body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}
h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}
table{border-collapse:collapse;margin:.5em 0}th,td{border:1px solid #bbb;padding:.25em .6em;text-align:left}
th{background:#e8eef4}td.value,td.count{font-family:monospace;text-align:right}
tr.failed td,tr.silent td{background:#fde8e8}tr.garbled td{background:#fff3d6}
.status-ok{color:#16702c;font-weight:bold}.status-failed{color:#b3261e;font-weight:bold}
.stale-value{color:#777;text-decoration:line-through}.stale-mark{color:#b3261e;font-size:.85em;margin-left:.4em}
p.left-out{font-style:italic}
figure{margin:1em 0}figcaption{font-weight:bold;margin-bottom:.3em}
svg.trend{border:1px solid #ccc;background:#fcfcfc}
.axis{stroke:#444;stroke-width:1}.grid{stroke:#ddd;stroke-width:1}.line,.step{fill:none;stroke-width:1.5}
.min{fill:#16702c}.max{fill:#b3261e}.gap{stroke:#b3261e;stroke-width:2}
path.c0{stroke:#1f5fa8}path.c1{stroke:#d2691e}path.c2{stroke:#2e8b57}path.c3{stroke:#8b3a9e}path.c4{stroke:#b8860b}path.c5{stroke:#555}
rect.c0,circle.c0{fill:#1f5fa8}rect.c1,circle.c1{fill:#d2691e}rect.c2,circle.c2{fill:#2e8b57}rect.c3,circle.c3{fill:#8b3a9e}
rect.c4,circle.c4{fill:#b8860b}rect.c5,circle.c5{fill:#555}
text{font-size:11px;fill:#333}
)";

// Escapes text itself, so callers pass it raw; text escaped beforehand would show its entities on
// the page. cls goes in as it is and must be a plain class name from the code.
std::string DataCell(const std::string& text, const char* cls = nullptr)
{
    std::string out = "<td";
    if (cls != nullptr) out += std::string(" class=\"") + cls + "\"";
    return out + ">" + HtmlEscape(text) + "</td>";
}

std::string CountCell(int count) { return DataCell(std::to_string(count), "count"); }

// A tag level with unit m gives "level (m)"; without a unit the name stands alone.
std::string Label(const ReportTag& tag) { return tag.name + (tag.unit.empty() ? "" : " (" + tag.unit + ")"); }

std::string StationState(const ReportStation& s)
{
    // Built for every state but used only for the two that are troubles; an unset time leaves the
    // state's word alone.
    const std::string since = s.since ? " since " + LocalStamp(*s.since) : "";
    switch (s.state) {
    case ReportStation::State::NotRead: return "not read";
    case ReportStation::State::Answering: return "answering";
    case ReportStation::State::Garbled: return "answers garbled" + since;
    case ReportStation::State::Silent: return "silent" + since;
    }
    return "";
}

// The second class picks the row colour in Style; answering and unread stations keep the plain
// look.
const char* StationClass(ReportStation::State state)
{
    switch (state) {
    case ReportStation::State::Silent: return "station silent";
    case ReportStation::State::Garbled: return "station garbled";
    default: return "station";
    }
}

std::string Stations(const std::vector<ReportStation>& stations)
{
    // No stations, no section: the heading is left out with the table.
    if (stations.empty()) return "";
    std::string html = "<h2>Stations</h2>\n<table class=\"stations\"><thead><tr><th>station</th><th>state</th>"
                       "<th>last answer</th><th>identity</th><th>reads</th><th>failed</th><th>skipped</th>"
                       "<th>exchanges</th><th>lost</th><th>loss</th><th>failures</th></tr></thead><tbody>\n";
    for (const ReportStation& s : stations) {
        const ReadCounts& c = s.counts;
        // The cells must come in the order of the header row above, as nothing else ties a figure
        // to its column. A dash stands for an answer or identity not yet had.
        html += std::string("<tr class=\"") + StationClass(s.state) + "\">" + DataCell(std::to_string(s.number), "number") +
                DataCell(StationState(s), "state") + DataCell(s.lastAnswer ? LocalStamp(*s.lastAnswer) : "-", "last-answer") +
                DataCell(s.identity.empty() ? "-" : s.identity, "identity") + CountCell(c.reads) + CountCell(c.failed) +
                CountCell(c.skipped) + CountCell(c.exchanges.exchanges) + CountCell(c.exchanges.lost) +
                DataCell(LossText(c.exchanges.lost, c.exchanges.exchanges), "loss") +
                DataCell(FailureClassesText(c.exchanges), "failures") + "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

// The value cell: a value read in the last reading, or the last good one
// struck through and marked stale with the time it was read.
std::string ValueCell(const ReportTag& t)
{
    // A failed tag that never gave a value has nothing to strike through, so it gets an ordinary
    // empty cell.
    if (!t.lastFailed || t.lastValue.empty()) return DataCell(t.lastValue, "value");
    const std::string when = t.lastGoodAt ? ", read " + LocalStamp(*t.lastGoodAt) : "";
    return "<td class=\"value stale\"><span class=\"stale-value\">" + HtmlEscape(t.lastValue) +
           "</span><span class=\"stale-mark\">" + HtmlEscape("stale" + when) + "</span></td>";
}

std::string Tags(const std::vector<ReportTag>& tags)
{
    std::string html = "<h2>Tags</h2>\n<table class=\"tags\"><thead><tr><th>name</th><th>reference</th><th>type</th>"
                       "<th>value</th><th>unit</th><th>status</th><th>read at</th><th>reads</th><th>failed</th>"
                       "<th>skipped</th><th>last failure</th></tr></thead><tbody>\n";
    for (const ReportTag& t : tags) {
        // Three states come of this: ok needs a value and no failure in the last reading, failed
        // needs only the failure, and a tag with neither shows a dash.
        const bool ok = !t.lastFailed && !t.lastValue.empty();
        html += std::string("<tr class=\"tag") + (t.lastFailed ? " failed" : "") + "\">";
        // The description becomes the tooltip. HtmlEscape turns quotes into entities too, so a
        // quote in it cannot end the attribute early.
        html += "<td class=\"name\"" +
                (t.description.empty() ? std::string() : " title=\"" + HtmlEscape(t.description) + "\"") + ">" +
                HtmlEscape(t.name) + "</td>";
        html += DataCell(t.reference, "reference") + DataCell(t.type, "type") + ValueCell(t) + DataCell(t.unit, "unit");
        // Each choice brings the rest of the class name, the closing quote and bracket, and the
        // text: the first one completes to class="status status-ok">ok.
        html += std::string("<td class=\"status ") +
                (ok             ? "status-ok\">ok"
                 : t.lastFailed ? "status-failed\">failed"
                                : "\">-") +
                "</td>";
        html += DataCell(t.lastGoodAt ? LocalStamp(*t.lastGoodAt) : "-", "read-at");
        html += CountCell(t.reads) + CountCell(t.failed) + CountCell(t.skipped);
        // Shown whether or not the last reading failed, so a tag that recovered still tells its
        // latest failure. Class and cause are joined by a colon; without a class the cause is not
        // shown.
        const std::string failure = t.lastFailure.empty() ? ""
                                                          : t.lastFailure + (t.lastCause.empty() ? "" : ": " + t.lastCause);
        html += DataCell(failure, "failure") + "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

std::string Events(const EventList& list)
{
    if (list.events().empty()) return "";
    std::string html = "<h2>What happened</h2>\n";
    if (list.leftOut() > 0) {
        html += "<p class=\"left-out\">" + std::to_string(list.leftOut()) + " earlier events left out; the latest " +
                std::to_string(list.capacity()) + " are kept</p>\n";
    }
    html += "<table class=\"events\"><thead><tr><th>time</th><th>event</th><th>cause</th></tr></thead><tbody>\n";
    for (const ReportEvent& e : list.events()) {
        html += "<tr class=\"event\">" + DataCell(LocalStamp(e.at), "time") + DataCell(e.what, "what") +
                DataCell(e.cause, "cause") + "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

std::string Statistics(const Table& table)
{
    // A table without columns counts as no statistics; one with columns but no rows still gets its
    // heading and header row.
    if (table.columns.empty()) return "";
    std::string html = "<h2>Statistics by reference</h2>\n<table class=\"statistics\"><thead><tr>";
    for (const std::string& c : table.columns) html += "<th>" + HtmlEscape(c) + "</th>";
    html += "</tr></thead><tbody>\n";
    for (const auto& row : table.rows) {
        html += "<tr>";
        for (const auto& cell : row) html += DataCell(cell.text);
        html += "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

// A chart for each tag that names none, and one for each chart name the
// tags share, in the order the tags come.
std::string Charts(const std::vector<ReportTag>& tags)
{
    std::string html;
    std::vector<std::string> drawn;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        const ReportTag& t = tags[k];
        if (!t.numeric) continue;
        std::vector<ChartLine> lines;
        std::string title = Label(t);
        // The first numeric tag of a shared chart draws it for the whole group, and the later ones
        // find the name in drawn and are passed over. With level and flow on chart tank and an
        // unshared temp between them, the figures are tank with two lines, then temp.
        if (!t.chart.empty()) {
            if (std::find(drawn.begin(), drawn.end(), t.chart) != drawn.end()) continue;
            drawn.push_back(t.chart);
            title = t.chart;
            // Starting at k misses nothing: an earlier numeric tag with this chart name would have
            // drawn the chart already.
            for (std::size_t j = k; j < tags.size(); ++j) {
                // The line points at the tag's own trend, so tags must stay alive and unmoved
                // until ChartSvg has returned.
                if (tags[j].numeric && tags[j].chart == t.chart) lines.push_back({Label(tags[j]), &tags[j].trend, tags[j].bit});
            }
        } else {
            lines.push_back({title, &t.trend, t.bit});
        }
        html += "<figure><figcaption>" + HtmlEscape(title) + "</figcaption>\n" + ChartSvg(title, lines) + "</figure>\n";
    }
    return html.empty() ? html : "<h2>Trends</h2>\n" + html;
}

}  // namespace

// Replaces the figures instead of adding to them: counts holds totals, so calling this again with
// the same counts changes nothing.
void ReportTag::Count(const ReadCounts& counts)
{
    reads = counts.reads;
    failed = counts.failed;
    skipped = counts.skipped;
}

void EventList::Add(ReportEvent event)
{
    // Added first and trimmed after, so the oldest go: with a capacity of 200, the 205th event
    // leaves 200 kept and leftOut_ at 5. A capacity of 0 keeps none and only counts.
    events_.push_back(std::move(event));
    while (events_.size() > capacity_) {
        events_.pop_front();
        ++leftOut_;
    }
}

std::string HtmlEscape(const std::string& text)
{
    // Text from outside as the one rule shows it, then made inert as markup.
    std::string out;
    // A first guess at the size; each entity is longer than its character, so out may still grow.
    out.reserve(text.size());
    // Going byte by byte leaves UTF-8 whole, since the bytes of a multi-byte character are all
    // above the ASCII range and match no case.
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
    // A policy given in a meta element governs only what follows it, so it stands ahead of the
    // style, which its unsafe-inline entry lets through.
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(ContentPolicy) + "\">\n";
    // Only a running poll asks for the reload; once the browser has loaded a page written with
    // running false, it stops reloading.
    if (page.running) html += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(ReloadSeconds) + "\">\n";
    html += "<title>" + HtmlEscape(page.title) + "</title>\n<style>" + Style + "</style></head>\n<body>\n";
    html += "<h1>" + HtmlEscape(page.title) + "</h1>\n<p class=\"summary\">" + HtmlEscape(page.summary) + "</p>\n";
    html += "<p class=\"generated\">written " + HtmlEscape(page.generated) + (page.running ? ", still running" : "") + "</p>\n";
    // Tags always gives its heading and table, even with no tags; the other three sections can
    // vanish.
    html += Stations(page.stations) + Tags(page.tags) + Events(page.events) + Statistics(page.statistics);
    if (page.charts) html += Charts(page.tags);
    return html + "</body></html>\n";
}

// The page is rendered in full before WritePageFile is called, so a failure while rendering leaves
// the file at path untouched.
void WriteReport(const std::string& path, const ReportPage& page) { WritePageFile(path, RenderReport(page)); }

}  // namespace mbrtu::host
