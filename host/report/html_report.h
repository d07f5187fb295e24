// The report page of a poll or a check: one self-contained HTML file with
// the tags' last values, the per-station statistics and, for each numeric
// tag, a trend chart over the rounds drawn as inline SVG. The page carries
// no script and fetches nothing; every text in it is escaped.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/report/output.h"

namespace mbrtu::host {

// The rounds a chart keeps, the latest ones: a day-long poll's page stays
// small enough to open.
inline constexpr std::size_t MaxTrendRounds = 2000;

struct ReportTag {
    std::string name;
    std::string reference;
    std::string type;
    std::string unit;
    std::string description;
    bool numeric = false;   // gets a chart
    std::string lastValue;  // the last value read, as text (empty: none yet)
    bool lastFailed = false;
    std::string lastFailure;  // the class of the last failure, and its cause
    std::string lastCause;
    int reads = 0;
    int failed = 0;
    // One point a round for the latest rounds: the value, or none when the
    // reading failed (a gap in the chart).
    std::deque<std::optional<double>> trend;
    int firstTrendRound = 1;

    void AddRound(std::optional<double> value);
};

struct ReportPage {
    std::string title;      // "mbrtu-host poll", "mbrtu-host check"
    std::string generated;  // when the page was written, RFC 3339
    std::string summary;    // one line: rounds, reads, failures
    bool running = false;   // a poll still going: the page asks the browser to reload it
    std::vector<ReportTag> tags;
    Table stations;  // the per-station statistics
};

std::string HtmlEscape(const std::string& text);

// The page as HTML.
std::string RenderReport(const ReportPage& page);

// The page written to PATH as WritePageFile writes it: whole, and only over
// a page of the host's. Throws HostError (BadInput) for a file there that is
// not one, HostError (Setup) naming the file and the system's reason.
void WriteReport(const std::string& path, const ReportPage& page);

}  // namespace mbrtu::host
