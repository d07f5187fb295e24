/*
 * Counts what became of each read and of the exchanges behind it, and lays the counts out as a
 * table or a short text. Counts are held per reference; station and grand totals are summed from
 * them when asked for, so nothing has to be kept in step. Exchanges enter through
 * ExchangeCounts::Add, which sorts them into lost ones by outcome and good ones by response time.
 * Outcomes are shown by the words RowOf gives them, and those with the same words are counted
 * together. TimesNotMeasured has to be called before AsTable to leave the time columns out.
 */
#include "host/report/poll_statistics.h"

#include <algorithm>
#include <cstdio>

namespace mbrtu::host {
namespace {

// Two upper-case hex digits at least: 2 gives "02", 11 gives "0B".
std::string Code(int code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(code));
    return text;
}

std::string Ms(double ms)
{
    char text[24];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

void Merge(ReadCounts& into, const ReadCounts& from)
{
    into.reads += from.reads;
    into.failed += from.failed;
    into.skipped += from.skipped;
    ExchangeCounts& a = into.exchanges;
    const ExchangeCounts& b = from.exchanges;
    a.exchanges += b.exchanges;
    a.lost += b.lost;
    for (std::size_t k = 0; k < ExchangeOutcomeCount; ++k) a.byOutcome[k] += b.byOutcome[k];
    for (const auto& [code, count] : b.exceptions) a.exceptions[code] += count;
    // Counts with no timed reply hold a minimum of 0, which would pull the merged minimum down to
    // 0, so they are passed over. The sum's own timed count is tested before it is raised: while
    // it is 0, the first real minimum and maximum are taken as they are.
    if (b.timed > 0) {
        a.minMs = a.timed ? std::min(a.minMs, b.minMs) : b.minMs;
        a.maxMs = a.timed ? std::max(a.maxMs, b.maxMs) : b.maxMs;
        a.timed += b.timed;
        a.sumMs += b.sumMs;
    }
}

// The failures every table shows, a column each by their words; the others
// only where one was seen. Outcomes of the same words share their column.
constexpr ExchangeOutcome AlwaysShown[] = {ExchangeOutcome::Silent,        ExchangeOutcome::Short,
                                           ExchangeOutcome::BadCrc,        ExchangeOutcome::WrongStation,
                                           ExchangeOutcome::WrongFunction, ExchangeOutcome::Exception};
constexpr ExchangeOutcome ShownWhenSeen[] = {
    ExchangeOutcome::EchoDiffers, ExchangeOutcome::AdapterEcho, ExchangeOutcome::NoEcho,   ExchangeOutcome::ConnectionClosed,
    ExchangeOutcome::NotSent,     ExchangeOutcome::ShortSend,   ExchangeOutcome::ByteCount};

// Makes a heading of one word from an outcome's words: blanks become hyphens and A to Z become
// lower case, so "Bad CRC" would give "bad-crc".
std::string ColumnName(const std::string& words)
{
    std::string name = words;
    std::replace(name.begin(), name.end(), ' ', '-');
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

// The failures of these words.
int Count(const ExchangeCounts& x, const std::string& words)
{
    int n = 0;
    for (std::size_t k = 0; k < ExchangeOutcomeCount; ++k) {
        if (words == RowOf(static_cast<ExchangeOutcome>(k)).words) n += x.byOutcome[k];
    }
    return n;
}

}  // namespace

std::string ReadFailureClass(std::span<const Exchange> exchanges)
{
    if (exchanges.empty()) return "refused";
    // Walks from the last exchange back, so the latest failure names the class and good exchanges
    // after it are passed over.
    for (auto e = exchanges.rbegin(); e != exchanges.rend(); ++e) {
        if (!Failed(*e)) continue;
        if (e->stopped) return "stopped";
        // A retry not sent because the connection had closed under the attempt
        // before it: that attempt says what happened.
        if ((e->outcome == ExchangeOutcome::NotSent || e->outcome == ExchangeOutcome::ShortSend) &&
            std::any_of(e + 1, exchanges.rend(),
                        [](const Exchange& x) { return x.outcome == ExchangeOutcome::ConnectionClosed; })) {
            return RowOf(ExchangeOutcome::ConnectionClosed).words;
        }
        if (e->outcome == ExchangeOutcome::Exception) return "exception " + Code(e->exceptionCode);
        return RowOf(e->outcome).words;
    }
    return "bad reply";
}

void ExchangeCounts::Add(const Exchange& e)
{
    // An exchange a stop cut off is neither lost nor answered.
    if (e.stopped) return;
    ++exchanges;
    if (Failed(e)) {
        ++lost;
        ++byOutcome[static_cast<std::size_t>(e.outcome)];
        if (e.outcome == ExchangeOutcome::Exception) ++exceptions[e.exceptionCode];
        return;
    }
    // Good replies of 12 ms and then 8 ms leave a minimum of 8, a maximum of 12, a sum of 20 and a
    // count of 2. The count is raised last, because 0 tells the two lines below that this is the
    // first time measured.
    const double ms = e.receivedAtMs - e.sentAtMs;
    minMs = timed ? std::min(minMs, ms) : ms;
    maxMs = timed ? std::max(maxMs, ms) : ms;
    sumMs += ms;
    ++timed;
}

// The two lists must be equally long, since entry k of each describes reference k. The counts are
// sized from names_, not from the parameter, which has been moved from by then; this relies on
// names_ being declared before references_.
PollStatistics::PollStatistics(std::vector<std::string> references, std::vector<unsigned> stations)
    : names_(std::move(references)), stations_(std::move(stations)), references_(names_.size())
{
}

// The index must be below the number of references; it is not checked.
void PollStatistics::Read(std::size_t reference, std::span<const Exchange> exchanges, bool ok, int countedOnly)
{
    ReadCounts& r = references_[reference];
    ++r.reads;
    if (!ok) ++r.failed;
    for (const Exchange& e : exchanges) r.exchanges.Add(e);
    // These raise the exchanges but not the timed count, so they lower the loss and leave the mean
    // alone: one lost exchange kept and 9 counted here make 10 exchanges and a loss of 10.0%.
    r.exchanges.exchanges += countedOnly;
}

// Reads and exchanges stay as they were, so a skip does not move the loss.
void PollStatistics::Skipped(std::size_t reference) { ++references_[reference].skipped; }

void PollStatistics::Stopped(std::size_t reference, std::span<const Exchange> exchanges)
{
    for (const Exchange& e : exchanges) references_[reference].exchanges.Add(e);
}

// A station that no reference reads gives all zeros.
ReadCounts PollStatistics::OfStation(unsigned station) const
{
    ReadCounts sum;
    for (std::size_t k = 0; k < references_.size(); ++k) {
        if (stations_[k] == station) Merge(sum, references_[k]);
    }
    return sum;
}

ReadCounts PollStatistics::Total() const
{
    ReadCounts sum;
    for (const ReadCounts& r : references_) Merge(sum, r);
    return sum;
}

// Classes come in the order of the outcome values, each at its first outcome that was seen.
std::string FailureClassesText(const ExchangeCounts& x)
{
    std::vector<std::string> shown;
    std::string text;
    for (std::size_t k = 0; k < ExchangeOutcomeCount; ++k) {
        const std::string words = RowOf(static_cast<ExchangeOutcome>(k)).words;
        if (x.byOutcome[k] == 0 || std::find(shown.begin(), shown.end(), words) != shown.end()) continue;
        shown.push_back(words);
        std::string count = std::to_string(Count(x, words));
        if (static_cast<ExchangeOutcome>(k) == ExchangeOutcome::Exception && !x.exceptions.empty()) {
            // The codes replace the plain count, in rising order as the map keeps them: code 2
            // twice and code 4 once give "exception 02x2,04x1".
            count.clear();
            for (const auto& [code, n] : x.exceptions)
                count += (count.empty() ? "" : ",") + Code(code) + "x" + std::to_string(n);
        }
        text += (text.empty() ? "" : ", ") + ColumnName(words) + " " + count;
    }
    return text.empty() ? "-" : text;
}

std::string LossText(int lost, int exchanges)
{
    char text[16];
    // With no exchanges the loss is 0.0% rather than a division by zero; 1 of 3 gives 33.3%.
    std::snprintf(text, sizeof text, "%.1f%%", exchanges ? 100.0 * lost / exchanges : 0.0);
    return text;
}

// The headings are settled first, from the totals, so that every row has the same columns. The row
// lambda then has to add its cells in that same order and under the same conditions, because a
// cell is matched to its heading by position alone.
Table PollStatistics::AsTable(Columns columns) const
{
    const bool byClass = columns == Columns::ByClass;
    const ReadCounts total = Total();
    std::vector<std::string> shown;  // the words of each column
    const auto show = [&](ExchangeOutcome outcome) {
        const std::string words = RowOf(outcome).words;
        // One column per wording: a second one would show the same failures again, as Count
        // already adds them up.
        if (std::find(shown.begin(), shown.end(), words) == shown.end()) shown.push_back(words);
    };
    for (const ExchangeOutcome outcome : AlwaysShown) show(outcome);
    for (const ExchangeOutcome outcome : ShownWhenSeen) {
        if (total.exchanges.Of(outcome) > 0) show(outcome);
    }
    const std::string exception = RowOf(ExchangeOutcome::Exception).words;

    Table table;
    table.columns = {"reference", "station", "reads", "failed", "skipped", "exchanges", "lost", "loss"};
    if (byClass) {
        for (const std::string& words : shown) table.columns.push_back(ColumnName(words));
    } else {
        table.columns.emplace_back("failures");
    }
    if (timesMeasured_) {
        for (const char* column : {"min-ms", "mean-ms", "max-ms"}) table.columns.emplace_back(column);
    }

    const auto row = [&](const std::string& name, unsigned station, const ReadCounts& r) {
        const ExchangeCounts& x = r.exchanges;
        // The loss carries a percent sign, so it is a text cell; the plain counts are marked as
        // numbers and go bare into JSON.
        std::vector<Cell> cells{Cell{name},
                                Cell{std::to_string(station), true},
                                Cell{std::to_string(r.reads), true},
                                Cell{std::to_string(r.failed), true},
                                Cell{std::to_string(r.skipped), true},
                                Cell{std::to_string(x.exchanges), true},
                                Cell{std::to_string(x.lost), true},
                                Cell{LossText(x.lost, x.exchanges)}};
        // A row a reference is kept until the table is written: no spare room in it.
        cells.reserve(table.columns.size());
        // Exceptions by code: 04x2,02x1
        std::string codes;
        for (const auto& [code, count] : x.exceptions) {
            codes += (codes.empty() ? "" : ",") + Code(code) + "x" + std::to_string(count);
        }
        std::string failures;  // the classes seen, in one cell
        for (const std::string& words : shown) {
            const bool exceptions = words == exception && !codes.empty();
            const int count = Count(x, words);
            if (byClass) {
                // A class with no failures still gets its 0 here, or the cells after it would
                // slide under the wrong headings. Exception codes such as 02x1 are text, not a
                // number.
                cells.push_back(exceptions ? Cell{codes} : Cell{std::to_string(count), true});
            } else if (count > 0) {
                failures += (failures.empty() ? "" : ", ") + ColumnName(words) + " " +
                            (exceptions ? codes : std::to_string(count));
            }
        }
        if (!byClass) cells.push_back(Cell{failures.empty() ? "-" : failures});
        // Guards the mean against dividing by zero, and shows "-" where the stored 0 would read as
        // a measured time.
        const bool timed = x.timed > 0;
        if (timesMeasured_) {
            cells.push_back(Cell{timed ? Ms(x.minMs) : "-"});
            cells.push_back(Cell{timed ? Ms(x.sumMs / x.timed) : "-"});
            cells.push_back(Cell{timed ? Ms(x.maxMs) : "-"});
        }
        table.rows.push_back(std::move(cells));
    };

    std::vector<unsigned> stations = stations_;
    std::sort(stations.begin(), stations.end());
    // unique drops neighbours that are equal, hence the sort before it: stations 3, 1, 3 leave 1
    // and 3, one summary row each.
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
    table.rows.reserve(references_.size() + stations.size());
    for (std::size_t k = 0; k < references_.size(); ++k) row(names_[k], stations_[k], references_[k]);
    for (const unsigned s : stations) row("*", s, OfStation(s));
    return table;
}

}  // namespace mbrtu::host
