// The writers for people and spreadsheets: the HTML report page (its
// stations, stale values, events, time axes and its one set of counts), the
// wide rows, the formula guard of CSV text cells, the appending output file,
// and how --max-per-request cuts an access.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "host/binding/access_cuts.h"
#include "host/base/errors.h"
#include "host/commands/poll_outputs.h"
#include "host/report/html_report.h"
#include "host/report/local_time.h"
#include "host/report/output.h"
#include "host/report/spreadsheet_text.h"
#include "host/report/wide_rows.h"
#include "tests/host/scratch_folder.h"

namespace mbrtu::host {
namespace {

// The search moves on by one character after a match, so overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

using Clock = std::chrono::system_clock;
// A whole minute, so that ticks fall on round seconds.
const Clock::time_point T0 = Clock::time_point(std::chrono::seconds(1798000000));

// Fractions of a second are cut to the clock's own tick. Expected times go through this same
// function, so they can be compared for equality.
Clock::time_point At(double seconds)
{
    return T0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Readings a second apart from T0.
ReportTag NumericTag(const std::string& name, std::initializer_list<std::optional<double>> values)
{
    ReportTag t;
    t.name = name;
    t.reference = "W:4:0";
    t.type = "u16";
    t.numeric = true;
    int i = 0;
    for (const auto& v : values) t.trend.Add(At(i++), v);
    return t;
}

// The text between the first `from` after `at` and the `to` after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to, std::size_t at = 0)
{
    const auto a = text.find(from, at);
    if (a == std::string::npos) return "";
    const auto b = text.find(to, a + from.size());
    return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

// Text that came from outside the page's code, such as names, values, units, causes, station
// identities, events and table cells, carries markup here. Each raw piece must be gone from the
// page and its escaped form must be there.
TEST(HtmlReport, EscapesEveryTextAndCarriesNoScript)
{
    ReportPage page;
    page.title = "mbrtu-host check <tags>";
    page.summary = "1 of 2 answered";
    ReportTag markup;
    markup.name = "<b>bold</b>";
    markup.reference = "W:4:0";
    markup.type = "str:8";
    markup.lastValue = "<script>alert(1)</script>";
    markup.unit = "\"&'";
    // The quote would end an attribute early and let the rest become a new one, so quotes need
    // escaping as well as angle brackets.
    markup.description = "\" onmouseover=\"x";
    page.tags.push_back(markup);
    // The missing second reading makes this a failed tag in a chart, which takes the name and the
    // chart title through the drawing code too.
    ReportTag failed = NumericTag("<img src=x>", {1.0, std::nullopt});
    failed.lastFailed = true;
    failed.lastFailure = "silent";
    failed.lastCause = "no byte came back <anywhere>";
    failed.chart = "<u>shared</u>";
    page.tags.push_back(failed);
    ReportStation station;
    station.number = 3;
    station.identity = "<i>vendor</i>";
    page.stations.push_back(station);
    page.events.Add({T0, "tag <em>x</em> failed", "cause <s>"});
    page.statistics.columns = {"<station>"};
    page.statistics.rows = {{Cell{"<7>"}}};

    const std::string html = RenderReport(page);
    for (const char* raw : {"<script", "<b>", "<img", "<7>", "onmouseover=\"x", "<i>", "<em>", "<s>", "<u>", "<tags>"}) {
        EXPECT_EQ(html.find(raw), std::string::npos) << raw;
    }
    for (const char* escaped : {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;b&gt;bold&lt;/b&gt;", "&quot;&amp;&#39;",
                                "no byte came back &lt;anywhere&gt;", "<title>mbrtu-host check &lt;tags&gt;</title>",
                                "&lt;i&gt;vendor&lt;/i&gt;", "cause &lt;s&gt;", "&lt;u&gt;shared&lt;/u&gt;"}) {
        EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
    }
    // Nothing from outside: no address to fetch, and a policy that forbids it.
    EXPECT_EQ(html.find("http:"), html.find("http://www.w3.org/2000/svg"));
    // The SVG namespace starts with http: but is a name that browsers do not fetch, so the check
    // before this one allows for it. No such exception is needed for https:.
    EXPECT_EQ(html.find("https:"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

TEST(HtmlReport, ChartsRunOnTheClockWithGapsAndMarks)
{
    ReportPage page;
    // Two good readings, two failed ones, two good: the runs of values on both sides of the gap
    // have a line to draw.
    page.tags.push_back(NumericTag("level", {3.0, 7.5, std::nullopt, std::nullopt, 5.0, 4.0}));
    // Two equal values have a span of zero, and the tag must still get its chart.
    page.tags.push_back(NumericTag("flat", {2.0, 2.0}));
    ReportTag text;
    text.name = "label";
    page.tags.push_back(text);
    const std::string html = RenderReport(page);
    // Two charts for three tags: the label has no numeric readings and gets none.
    EXPECT_EQ(Count(html, "<svg class=\"trend\""), 2u);
    EXPECT_NE(html.find("min 3 (" + ClockText(At(0)) + ")"), std::string::npos);
    EXPECT_NE(html.find("max 7.5 (" + ClockText(At(1)) + ")"), std::string::npos);
    // Two failed readings: the line is broken in two and each gap is marked at its time.
    const std::string level = Between(html, "<figcaption>level</figcaption>", "</svg>");
    EXPECT_EQ(Count(level, "class=\"gap\""), 2u);
    EXPECT_NE(level.find("failed at " + ClockText(At(2))), std::string::npos);
    const std::string d = Between(level, "<path class=\"line c0\" d=\"", "\"");
    // In SVG path data M lifts the pen, so two of them mean two separate lines, one for 3 and 7.5
    // and one for 5 and 4.
    EXPECT_EQ(Count(d, "M"), 2u) << d;
    // A time axis, not rounds: ticks a second apart over five seconds, the zone named.
    EXPECT_EQ(Between(html, "<h2>Trends</h2>", "</body>").find("round"), std::string::npos);
    // Six readings a second apart span five seconds. With a step of one second both ends get a
    // tick, which makes six.
    EXPECT_EQ(Count(level, "<g class=\"tick\">"), 6u);
    EXPECT_NE(level.find(">" + ClockText(At(0)) + "</text>"), std::string::npos);
    EXPECT_NE(level.find(">" + ClockText(At(5)) + "</text>"), std::string::npos);
    EXPECT_NE(level.find("local time, " + OffsetText(LocalTimeOf(T0).offsetMinutes)), std::string::npos);
    // A one-shot check draws none.
    page.charts = false;
    // The tags still hold their readings here, so it is the switch that removes the charts.
    EXPECT_EQ(RenderReport(page).find("<svg"), std::string::npos);
}

// Tags with the same chart name are drawn together even when another tag stands between them in
// the list, and the shared chart takes the place of the first of them.
TEST(HtmlReport, BitsAreStepsAndSharedChartsHaveALegend)
{
    ReportPage page;
    ReportTag pump = NumericTag("pump", {0.0, 1.0, 1.0, 0.0});
    pump.bit = true;
    page.tags.push_back(pump);
    ReportTag level = NumericTag("level", {3.0, 4.0});
    level.chart = "tank";
    level.unit = "m";
    ReportTag flow = NumericTag("flow", {20.0, 25.0});
    flow.chart = "tank";
    page.tags.push_back(level);
    page.tags.push_back(NumericTag("alone", {1.0, 2.0}));
    page.tags.push_back(flow);
    const std::string html = RenderReport(page);
    // pump, tank (level and flow), alone.
    EXPECT_EQ(Count(html, "<svg class=\"trend\""), 3u);
    const std::string bit = Between(html, "<figcaption>pump</figcaption>", "</svg>");
    const std::string steps = Between(bit, "<path class=\"step c0\" d=\"", "\"");
    // Four readings have three intervals, and each is drawn as a level stretch followed by a
    // vertical move. The middle one gets its V as well, though the value stays at 1.
    EXPECT_EQ(Count(steps, "H"), 3u) << steps;
    EXPECT_EQ(Count(steps, "V"), 3u) << steps;
    // An L would be a slanting line, showing values between 0 and 1 that a bit cannot have.
    EXPECT_EQ(steps.find('L'), std::string::npos) << steps;
    // Its axis reads 0 and 1, not the span of its values.
    EXPECT_NE(bit.find("text-anchor=\"end\">1</text>"), std::string::npos);
    EXPECT_NE(bit.find("text-anchor=\"end\">0</text>"), std::string::npos);
    EXPECT_EQ(bit.find("0.5</text>"), std::string::npos);
    const std::string tank = Between(html, "<figcaption>tank</figcaption>", "</svg>");
    EXPECT_EQ(Count(tank, "<g class=\"series\""), 2u);
    EXPECT_EQ(Count(tank, "<g class=\"legend\">"), 2u);
    // The unit follows the name in the legend; flow has no unit and is shown without brackets.
    EXPECT_NE(tank.find(">level (m)</text>"), std::string::npos);
    EXPECT_NE(tank.find(">flow</text>"), std::string::npos);
    EXPECT_LT(html.find("<figcaption>tank"), html.find("<figcaption>alone"));
}

// The spans listed here need at most six steps: 90 seconds in steps of 15 makes six, 172800 in
// steps of 43200 makes four. A span of zero still gets a step of one second, so the step is never
// zero for a single reading.
TEST(HtmlReport, TickStepsFitTheSpan)
{
    using std::chrono::seconds;
    const std::pair<double, seconds> cases[] = {
        {0, seconds(1)},
        {5, seconds(1)},
        {20, seconds(5)},
        {45, seconds(10)},
        {90, seconds(15)},
        {600, seconds(120)},
        {3600, seconds(600)},
        {10800, seconds(1800)},
        {43200, seconds(7200)},
        {172800, seconds(43200)},
        {30 * 86400.0, seconds(604800)},
    };
    for (const auto& [span, step] : cases) {
        EXPECT_EQ(TickStep(std::chrono::duration<double>(span)).count(), step.count()) << span << " s";
    }
}

// A value is stale when the last read failed and an earlier one left something to show. The three
// tags cover a good read, a failure after a good read, and a failure with no good read before it.
TEST(HtmlReport, AStaleValueCarriesItsMarkAndTime)
{
    ReportPage page;
    ReportTag fresh;
    fresh.name = "fresh";
    fresh.lastValue = "12.5";
    fresh.lastGoodAt = At(3);
    // Copied from the fresh tag, so the failed flag is what makes the difference in the mark; the
    // value and time are changed to tell the rows apart.
    ReportTag stale = fresh;
    stale.name = "stale";
    stale.lastValue = "123.25";
    stale.lastGoodAt = At(1);
    stale.lastFailed = true;
    ReportTag never;
    never.name = "never";
    never.lastFailed = true;
    page.tags = {fresh, stale, never};
    const std::string html = RenderReport(page);
    const std::string row = Between(html, "<td class=\"name\">stale</td>", "</tr>");
    EXPECT_NE(row.find("<td class=\"value stale\"><span class=\"stale-value\">123.25</span>"), std::string::npos) << row;
    EXPECT_NE(row.find("stale, read " + LocalStamp(At(1))), std::string::npos) << row;
    EXPECT_EQ(Between(html, "<td class=\"name\">fresh</td>", "</tr>").find("stale"), std::string::npos);
    // With no earlier value there is nothing to call stale, so the cell is empty and has the plain
    // class.
    EXPECT_NE(Between(html, "<td class=\"name\">never</td>", "</tr>").find("<td class=\"value\"></td>"), std::string::npos);
}

TEST(HtmlReport, OneRowAStationAndTheLatestEvents)
{
    ReportPage page;
    ReportStation on;
    on.number = 1;
    on.state = ReportStation::State::Answering;
    on.lastAnswer = At(9);
    on.identity = "ACME PLC 2.1";
    on.counts.reads = 10;
    on.counts.exchanges.exchanges = 10;
    // The copy keeps the ten reads and ten exchanges of the first station, which the six failures
    // below are set against.
    ReportStation off = on;
    off.number = 2;
    off.state = ReportStation::State::Silent;
    off.since = At(4);
    off.lastAnswer = At(3);
    off.identity.clear();
    off.counts.failed = 6;
    off.counts.exchanges.lost = 6;
    off.counts.exchanges.byOutcome[static_cast<std::size_t>(ExchangeOutcome::Silent)] = 6;
    page.stations = {on, off};
    const std::string html = RenderReport(page);
    // The searched text stops before the closing quote of the class, so that it also matches rows
    // with a second class such as "station silent".
    EXPECT_EQ(Count(Between(html, "<table class=\"stations\">", "</table>"), "<tr class=\"station"), 2u);
    const std::string silent = Between(html, "<tr class=\"station silent\">", "</tr>");
    EXPECT_NE(silent.find(">silent since " + LocalStamp(At(4)) + "<"), std::string::npos) << silent;
    EXPECT_NE(silent.find(">" + LocalStamp(At(3)) + "<"), std::string::npos) << silent;
    EXPECT_NE(silent.find(">silent 6<"), std::string::npos) << silent;
    // Six failed of ten reads and six lost of ten exchanges both come to 60.0%.
    EXPECT_NE(silent.find(">60.0%<"), std::string::npos) << silent;
    EXPECT_NE(html.find(">ACME PLC 2.1<"), std::string::npos);
    // The stations stand above the tags.
    EXPECT_LT(html.find("<h2>Stations"), html.find("<h2>Tags"));

    // Five events go into a list of three: events 0 and 1 are dropped, 2 to 4 stay, and leftOut
    // counts the two that went. The page can then say that its list is not complete.
    EventList events(3);
    for (int i = 0; i < 5; ++i) events.Add({At(i), "event " + std::to_string(i), ""});
    // An assertion that ends the test, because front() on an empty list would be undefined.
    ASSERT_EQ(events.events().size(), 3u);
    EXPECT_EQ(events.events().front().what, "event 2");
    EXPECT_EQ(events.leftOut(), 2u);
    page.events = events;
    const std::string listed = RenderReport(page);
    EXPECT_EQ(Count(listed, "<tr class=\"event\">"), 3u);
    EXPECT_NE(listed.find("2 earlier events left out; the latest 3 are kept"), std::string::npos);
    EXPECT_EQ(listed.find(">event 1<"), std::string::npos);
    EXPECT_NE(listed.find(">event 4<"), std::string::npos);
    EXPECT_EQ(EventList().capacity(), MaxReportEvents);
}

TEST(HtmlReport, AChartKeepsTheLatestReadings)
{
    Trend t;
    // Five readings more than a trend holds push out the values 0 to 4, so the oldest one left is
    // 5.
    for (std::size_t i = 0; i < MaxTrendPoints + 5; ++i) t.Add(At(static_cast<double>(i)), static_cast<double>(i));
    EXPECT_EQ(t.points.size(), MaxTrendPoints);
    EXPECT_EQ(*t.points.front().value, 5.0);
    // Infinity has no place on an axis. It is kept as a reading without a value, the same form a
    // failed reading takes.
    t.Add(At(0), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(t.points.back().value);
}

// A poll's page over scripted rounds, told what the session's reader tells
// the statistics: one count for the page and the closing table.
class PollPageRounds : public ::testing::Test {
protected:
    // One letter scripts one tag's turn in a round. The value matters for 'o' alone, as the other
    // letters bring none.
    struct Read {
        char how;  // o a value, s silent, g garbled, - skipped, S cut off by a stop, . not reached
        uint16_t value = 0;
    };

    // Statistics, items and page share one order of tags, so index k means the same tag in all of
    // them. Tags a and b are on station 1, c and d on station 2; two to a station lets one fail
    // while the other answers.
    PollPageRounds() : statistics_({"a", "b", "c", "d"}, {1, 1, 2, 2})
    {
        for (const auto& [name, station] : {std::pair{"a", 1}, {"b", 1}, {"c", 2}, {"d", 2}}) {
            ReadItem item;
            item.name = name;
            item.tag = true;
            item.address.station = static_cast<uint8_t>(station);
            item.elements = {0};
            items_.push_back(item);
        }
        // The page is built here and not in the initializer list because it needs the filled
        // items, and the columns are made from them.
        page_.emplace(folder_.File("page.html"), "poll", items_, PollColumns(items_), statistics_);
    }

    // Plays one round in the order a poll would: for each tag the step is filled in, the
    // statistics are told, then the page. The page hears of the whole round last. There must be no
    // more reads than items.
    void Round(int number, double at, const std::vector<Read>& reads)
    {
        RoundResult round;
        round.round = number;
        round.wallStart = At(at);
        // Sized for all items, so a tag that the script does not reach still has a step in its
        // initial state.
        round.items.resize(items_.size());
        for (std::size_t k = 0; k < reads.size(); ++k) {
            ItemStep& step = round.items[k];
            step.station = items_[k].address.station;
            // Tags are a tenth of a second apart, so a time found on the page tells which read it
            // came from: the third tag of a round starting at 1 is read at 1.2.
            step.at = At(at + 0.1 * static_cast<double>(k));
            const Read& r = reads[k];
            const std::vector<Exchange> none;
            if (r.how == '-') {
                step.was = ItemStep::Was::Skipped;
                statistics_.Skipped(k);
            } else if (r.how == 'o') {
                step.was = ItemStep::Was::Read;
                // The value goes into the item before the page is told, since the step carries no
                // value of its own.
                items_[k].elements = {r.value};
                step.read = OutcomeOf(ExchangeOutcome::Good, true, Presence::Answered);
                statistics_.Read(k, none, true, 1);
            } else if (r.how == 's') {
                step.was = ItemStep::Was::Read;
                step.read = OutcomeOf(ExchangeOutcome::Silent, true, Presence::Absent);
                step.read.failure = "silent";
                step.read.cause = "no byte came back: check the wiring";
                statistics_.Read(k, none, false, 0);
            } else if (r.how == 'g') {
                step.was = ItemStep::Was::Read;
                step.read = OutcomeOf(ExchangeOutcome::BadCrc, true, Presence::Garbled);
                step.read.failure = "bad CRC";
                step.read.cause = "a wrong baud rate or parity";
                statistics_.Read(k, none, false, 0);
            } else if (r.how == 'S') {
                // A read that a stop cut off was begun, so the step says Read, but its outcome is
                // Stopped. The statistics get a call of its own for it, which keeps it out of both
                // the reads and the failures.
                step.was = ItemStep::Was::Read;
                step.read = OutcomeOf(AccessFault::Stopped, true, Presence::Absent);
                statistics_.Stopped(k, none);
                round.stopped = true;
            }
            // Called after the statistics, whose counts the page shows, and also for a tag that
            // was not reached.
            page_->Item(round, k);
        }
        page_->Round(round);
    }

    Folder folder_;
    std::vector<ReadItem> items_;
    PollStatistics statistics_;
    // Declared last and so destroyed first, before the items and statistics it was built with.
    std::optional<PollPage> page_;
};

// Round 1 gives every tag a value. In round 2, b is silent though a answered, while c is silent
// and d is skipped behind it. In round 3 a stop cuts b off and c and d are not reached.
TEST_F(PollPageRounds, CountsStaleValuesStationsAndEvents)
{
    page_->Begin();
    Round(1, 0, {{'o', 42}, {'o', 7}, {'o', 1}, {'o', 2}});
    Round(2, 1, {{'o', 43}, {'s'}, {'s'}, {'-'}});
    Round(3, 2, {{'o', 44}, {'S'}, {'.'}, {'.'}});
    page_->End();
    const ReportPage& page = page_->page();

    // The tags' figures are the closing table's rows, a read a stop cut off neither read nor failed.
    const Table table = statistics_.AsTable();
    // The loop below indexes the table's rows by tag, so a wrong count has to end the test here.
    ASSERT_EQ(page.tags.size(), 4u);
    for (std::size_t k = 0; k < page.tags.size(); ++k) {
        const ReportTag& t = page.tags[k];
        // Columns 2, 3 and 4 of the closing table hold the reads, failures and skips.
        EXPECT_EQ(std::to_string(t.reads), table.rows[k][2].text) << t.name;
        EXPECT_EQ(std::to_string(t.failed), table.rows[k][3].text) << t.name;
        EXPECT_EQ(std::to_string(t.skipped), table.rows[k][4].text) << t.name;
    }
    // Rounds 1 and 2 count for b, the second as a failure; the stopped read of round 3 adds to
    // neither figure.
    EXPECT_EQ(page.tags[1].reads, 2);
    EXPECT_EQ(page.tags[1].failed, 1);
    EXPECT_EQ(page.tags[3].reads, 1);
    EXPECT_EQ(page.tags[3].failed, 0);
    EXPECT_EQ(page.tags[3].skipped, 1);
    // The script comes to 3 + 2 + 2 + 1 = 8 reads over the four tags, two of them failed, and the
    // summary must quote the same totals.
    const ReadCounts total = statistics_.Total();
    EXPECT_NE(page.summary.find(std::to_string(total.reads) + " reads, " + std::to_string(total.failed) + " failed"),
              std::string::npos)
        << page.summary;

    // b failed while its station answered a: stale, with the time it was read, and the cause says so.
    const ReportTag& b = page.tags[1];
    // The stop in round 3 leaves the failure of round 2 standing, so b is still shown as failed.
    EXPECT_TRUE(b.lastFailed);
    EXPECT_EQ(b.lastValue, "7");
    ASSERT_TRUE(b.lastGoodAt);
    // b is the second tag of round 1, which began at 0, hence 0.1.
    EXPECT_EQ(*b.lastGoodAt, At(0.1));
    EXPECT_EQ(b.lastCause, "station 1 answers; this register may not exist on the device");
    // d was skipped behind its silent station: its value is stale too.
    EXPECT_TRUE(page.tags[3].lastFailed);
    EXPECT_EQ(page.tags[3].lastValue, "2");
    EXPECT_FALSE(page.tags[0].lastFailed);
    EXPECT_EQ(page.tags[0].lastValue, "44");

    ASSERT_EQ(page.stations.size(), 2u);
    EXPECT_EQ(page.stations[0].state, ReportStation::State::Answering);
    EXPECT_EQ(page.stations[1].state, ReportStation::State::Silent);
    ASSERT_TRUE(page.stations[1].since);
    // The silence counts from c's read at 1.2, the first that failed. The last answer below is d's
    // in round 1, at 0.3.
    EXPECT_EQ(*page.stations[1].since, At(1.2));
    EXPECT_EQ(*page.stations[1].lastAnswer, At(0.3));
    EXPECT_EQ(page.stations[1].counts.failed, statistics_.OfStation(2).failed);

    std::vector<std::string> events;
    for (const ReportEvent& e : page.events.events()) events.push_back(e.what + " | " + e.cause);
    // A silent station is reported once, as a station, with no event for c or d. b gets an event
    // of its own because its station was answering.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "tag b failed: silent | station 1 answers; this register may not exist on the device",
                          "station 2 went silent | no byte came back: check the wiring",
                      }));
    // The page on disk holds what it shows.
    std::stringstream text;
    // Read back from disk after End, to show that the file was brought up to date and not just the
    // page in memory.
    text << std::ifstream(folder_.File("page.html")).rdbuf();
    EXPECT_NE(text.str().find("stale, read " + LocalStamp(At(0.1))), std::string::npos);
}

// Station 2 goes from silent to answering to garbled. It had never answered before round 1, so its
// first event reads "silent from the start" and not "went silent".
TEST_F(PollPageRounds, AStationAnsweringAgainThenGarbledAndATagRecovering)
{
    Round(1, 0, {{'o', 1}, {'s'}, {'s'}, {'-'}});
    Round(2, 1, {{'o', 1}, {'o', 5}, {'o', 3}, {'o', 4}});
    EXPECT_EQ(page_->page().stations[1].state, ReportStation::State::Answering);
    // An answer clears the start time of the trouble, so that the next one is timed afresh.
    EXPECT_FALSE(page_->page().stations[1].since);
    Round(3, 2, {{'o', 1}, {'o', 5}, {'g'}, {'g'}});
    page_->End();
    std::vector<std::string> events;
    for (const ReportEvent& e : page_->page().events.events()) events.push_back(e.what + " | " + e.cause);
    // Events follow the order of the reads: b recovers at 1.1, before station 2 answers at 1.2. In
    // round 3 both c and d are garbled, yet the station gets a single event.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "tag b failed: silent | station 1 answers; this register may not exist on the device",
                          "station 2 silent from the start | no byte came back: check the wiring",
                          "tag b recovered | ",
                          "station 2 answered again | ",
                          "station 2 began to answer garbled | a wrong baud rate or parity",
                      }));
    EXPECT_EQ(page_->page().stations[1].state, ReportStation::State::Garbled);
    // c's read in round 3, the first garbled one, sets the time: 2 + 0.2.
    EXPECT_EQ(*page_->page().stations[1].since, At(2.2));
}

TEST(CauseShown, ASilentReadOfAnAnsweringStationBlamesTheRegister)
{
    struct Case {
        const char* name;
        FailureKind kind;
        bool answered;
        bool portGone;
        bool registerLine;
    };
    // The register is named as the cause when three things hold together: the read was silent, its
    // station answered, and the port is still there. The other rows each break one of these or,
    // for the exception and the bad CRC, had some reply come back, so the read keeps its own
    // cause.
    const Case cases[] = {
        {"silent, station answers", ExchangeOutcome::Silent, true, false, true},
        {"silent, station silent", ExchangeOutcome::Silent, false, false, false},
        {"exception, station answers", ExchangeOutcome::Exception, true, false, false},
        {"bad CRC, station answers", ExchangeOutcome::BadCrc, true, false, false},
        {"port gone", ExchangeOutcome::Silent, true, true, false},
    };
    for (const Case& c : cases) {
        ReadOutcome read = OutcomeOf(c.kind, true, Presence::Absent);
        read.cause = "its own cause";
        read.portGone = c.portGone;
        EXPECT_EQ(CauseShown(read, 4, c.answered),
                  c.registerLine ? "station 4 answers; this register may not exist on the device" : "its own cause")
            << c.name;
    }
}

TEST(HtmlReport, WrittenWholeOverTheOldPage)
{
    const Folder folder;
    const std::string path = folder.File("report.html");
    ReportPage page;
    page.title = "first";
    WriteReport(path, page);
    // The second write goes to the same path, so it has to replace a page that is already there.
    // The side file must be gone afterwards.
    page.title = "second";
    WriteReport(path, page);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_NE(text.str().find("<title>second</title>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    // A page whose folder does not exist is an error for the caller, not a silent loss.
    EXPECT_THROW(WriteReport(folder.File("no/such/folder.html"), page), HostError);
}

// A spreadsheet takes a cell that begins with =, +, -, @ or a tab as more than plain text, so such
// a cell gets an apostrophe in front. The first character decides: a=b stays as it is, and so does
// an empty text.
TEST(SpreadsheetText, FormulasOpenAsTextNumbersStayNumbers)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"plain", "plain"},
        {"", ""},
        {"a=b", "a=b"},
    };
    for (const Case& c : cases) EXPECT_EQ(SpreadsheetSafe(c.text), c.written) << c.text;

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Table table;
    table.columns = {"=name", "value", "text"};
    // The same -1 twice: as text it is guarded, as a number it must stay bare so that a
    // spreadsheet can calculate with it.
    table.rows = {{Cell{"-1"}, Cell{"-1", true}, Cell{"=1+1"}}};
    PrintTable(out, OutputFormat::Csv, table);
    // C requires a repositioning between writing to a stream and reading from it; this also goes
    // back to the start.
    std::rewind(out);
    char written[128] = {};
    const std::size_t size = std::fread(written, 1, sizeof written - 1, out);
    std::fclose(out);
    // The column names are guarded like the cells, since a tag may have a name such as =name.
    EXPECT_EQ(std::string(written, size), "'=name,value,text\n'-1,-1,'=1+1\n");
}

// A row is the time, the round, one cell for each name, and the failed names in the last column. A
// failed read leaves its own cell empty, and that last column tells it from a value that was never
// asked for.
TEST(WideRows, OneRowPerRoundFailuresNamed)
{
    EXPECT_EQ(WideColumns({"flow", "W:4:1"}), (std::vector<std::string>{"time", "round", "flow", "W:4:1", "failed"}));
    const auto row = WideRow(std::chrono::system_clock::time_point{}, 3,
                             {{"flow", std::nullopt}, {"W:4:1", Cell{"7", true}}, {"temp", std::nullopt}});
    // Three cells and the three fixed columns make six; the lines below index up to the last.
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0].text, "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(row[1].text, "3");
    EXPECT_EQ(row[2].text, "");
    EXPECT_EQ(row[3].text, "7");
    EXPECT_EQ(row[4].text, "");
    EXPECT_EQ(row[5].text, "flow; temp");
    // A cell a stop kept from being read is empty and not a failure.
    WideCell cut{"temp", std::nullopt};
    // Without this mark the empty cell would be named in the failed column, as flow is in the same
    // row.
    cut.notRead = true;
    const auto stopped = WideRow(std::chrono::system_clock::time_point{}, 4, {{"flow", std::nullopt}, cut});
    EXPECT_EQ(stopped[3].text, "");
    EXPECT_EQ(stopped[4].text, "flow");
}

TEST(AccessCuts, CallsOfAtMostNElementsStartingWhereTheLastEnded)
{
    // Starts at holding register 100 with no bit, so the cuts' offsets can be read as 100 plus the
    // elements before them.
    const RegAddress words{1, AreaW, KindHoldingRegister, NoBit, 100};
    struct Case {
        const char* name;
        RegAddress address;
        std::size_t elements;
        std::size_t max;
        std::size_t whole;
        bool bits;
        std::vector<std::pair<uint32_t, std::size_t>> cuts;  // offset, count
    };
    // A limit of 0 means no limit. 300 elements in 32s make nine full calls, 288 elements, and a
    // last one of 12 at 388. With values of 4 elements and a limit of 6, a call takes 4, as 6
    // would split the second value.
    const Case cases[] = {
        {"no limit", words, 300, 0, 1, false, {{100, 300}}},
        {"300 in 32s",
         words,
         300,
         32,
         1,
         false,
         {{100, 32}, {132, 32}, {164, 32}, {196, 32}, {228, 32}, {260, 32}, {292, 32}, {324, 32}, {356, 32}, {388, 12}}},
        {"fits", words, 32, 32, 1, false, {{100, 32}}},
        {"f64 values kept whole", words, 12, 6, 4, false, {{100, 4}, {104, 4}, {108, 4}}},
    };
    for (const Case& c : cases) {
        const auto cuts = CutAccess(c.address, c.elements, c.max, c.whole, c.bits);
        // Checked first with an assertion, because the loop uses one index for both lists.
        ASSERT_EQ(cuts.size(), c.cuts.size()) << c.name;
        std::size_t first = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(cuts[i].address.offset, c.cuts[i].first) << c.name << " cut " << i;
            EXPECT_EQ(cuts[i].count, c.cuts[i].second) << c.name << " cut " << i;
            // The first field is the place of a cut's first element within the whole access, so it
            // must equal the sum of the counts before it. A gap or an overlap would show here.
            EXPECT_EQ(cuts[i].first, first) << c.name << " cut " << i;
            first += cuts[i].count;
        }
    }
    // Bits written inside registers run on from the bit into the next register.
    const auto bits = CutAccess(RegAddress{1, AreaW, KindHoldingRegister, 14, 10}, 5, 2, 1, true);
    // Five bits from bit 14 of register 10, two to a call: bits 14 and 15, then bits 0 and 1 of
    // register 11, then bit 2 of register 11.
    ASSERT_EQ(bits.size(), 3u);
    EXPECT_EQ(bits[1].address.offset, 11u);
    EXPECT_EQ(bits[1].address.bit, 0);
    EXPECT_EQ(bits[2].address.bit, 2);
    // A limit of 3 has no room for one value of 4 elements, so the access is refused and not split
    // inside a value.
    EXPECT_THROW(CutAccess(words, 8, 3, 4, false), HostError);
}

}  // namespace
}  // namespace mbrtu::host
