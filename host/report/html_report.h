// The report page of a poll or a check: one self-contained HTML file with
// the stations first (answering, or silent since when), the tags' values
// (a stale one marked with the time it was read), what happened in order,
// the statistics by reference and trend charts on the wall clock, drawn as
// inline SVG. The page carries no script and fetches nothing; every text in
// it is escaped.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/report/output.h"
#include "host/report/poll_statistics.h"
#include "host/report/trend_chart.h"

namespace mbrtu::host {

struct ReportTag {
    std::string name;
    std::string reference;
    std::string type;
    std::string unit;
    std::string description;
    std::string chart;      // the chart it shares with the tags of the same name; empty: one of its own
    bool numeric = false;   // gets a chart
    bool bit = false;       // charted as a step trace from 0 to 1
    std::string lastValue;  // the last good value, as text (empty: none yet)
    std::optional<std::chrono::system_clock::time_point> lastGoodAt;  // when that value was read
    bool lastFailed = false;                                          // the last reading failed: lastValue, if any, is stale
    std::string lastFailure;                                          // the class of the last failure, and its cause
    std::string lastCause;
    // As the statistics count them (one count for the page and the closing table).
    int reads = 0;
    int failed = 0;
    int skipped = 0;
    Trend trend;

    void Count(const ReadCounts& counts);
};

// One row a station.
struct ReportStation {
    enum class State { NotRead, Answering, Garbled, Silent };
    unsigned number = 0;
    State state = State::NotRead;
    std::optional<std::chrono::system_clock::time_point> since;  // Silent or Garbled: since when
    std::optional<std::chrono::system_clock::time_point> lastAnswer;
    std::string identity;  // vendor, product and version, where an identification gave them
    ReadCounts counts;
};

struct ReportEvent {
    std::chrono::system_clock::time_point at;
    std::string what;   // "station 2 went silent", "tag level failed"
    std::string cause;  // its cause line, where it has one
};

// What happened, in order: the latest events kept, and a count of the
// earlier ones left out.
inline constexpr std::size_t MaxReportEvents = 200;
class EventList {
public:
    explicit EventList(std::size_t capacity = MaxReportEvents) : capacity_(capacity) {}
    void Add(ReportEvent event);
    const std::deque<ReportEvent>& events() const { return events_; }
    std::size_t leftOut() const { return leftOut_; }
    std::size_t capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::deque<ReportEvent> events_;
    std::size_t leftOut_ = 0;
};

struct ReportPage {
    std::string title;      // "mbrtu-host poll", "mbrtu-host check"
    std::string generated;  // when the page was written
    std::string summary;    // one line: rounds, reads, failures
    bool running = false;   // a poll still going: the page asks the browser to reload it
    std::vector<ReportStation> stations;
    std::vector<ReportTag> tags;
    EventList events;
    bool charts = true;  // a one-shot check draws none
    Table statistics;    // by reference and by station, as the closing table
};

std::string HtmlEscape(const std::string& text);

// The page as HTML.
std::string RenderReport(const ReportPage& page);

// The page written to PATH as WritePageFile writes it: whole, and only over
// a page of the host's. Throws HostError (BadInput) for a file there that is
// not one, HostError (Setup) naming the file and the system's reason.
void WriteReport(const std::string& path, const ReportPage& page);

}  // namespace mbrtu::host
