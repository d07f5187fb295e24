// A poll's accounting, per reference and per station: reads, failures, loss
// by exchange, failures by outcome and response times.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "host/report/output.h"
#include "host/line/exchange_record.h"

namespace mbrtu::host {

// The failure a failed read is shown with: its last failed exchange's words,
// "exception 02" with the code; "refused" when the driver sent nothing,
// "bad reply" when every exchange looked good but the driver still refused it.
std::string ReadFailureClass(std::span<const Exchange> exchanges);

struct ExchangeCounts {
    int exchanges = 0;
    int lost = 0;
    std::array<int, ExchangeOutcomeCount> byOutcome{};
    std::map<int, int> exceptions;  // code -> count
    int timed = 0;                  // good replies, each with its response time
    double sumMs = 0;
    double minMs = 0;
    double maxMs = 0;

    void Add(const Exchange& exchange);
    int Of(ExchangeOutcome outcome) const { return byOutcome[static_cast<std::size_t>(outcome)]; }
};

struct ReadCounts {
    int reads = 0;
    int failed = 0;
    int skipped = 0;  // not asked: the station was silent earlier in the round
    ExchangeCounts exchanges;
};

class PollStatistics {
public:
    // One entry per reference, each with the station it reads.
    PollStatistics(std::vector<std::string> references, std::vector<unsigned> stations);

    // countedOnly: good exchanges of the read that were counted but not kept (no response time).
    void Read(std::size_t reference, std::span<const Exchange> exchanges, bool ok, int countedOnly = 0);
    void Skipped(std::size_t reference);
    // A read a stop cut off: not a read of the device, so neither a read nor
    // a failure; the attempts that ended before the stop still count, the
    // ones it cut off (Exchange::stopped) do not.
    void Stopped(std::size_t reference, std::span<const Exchange> exchanges);

    const ReadCounts& OfReference(std::size_t reference) const { return references_[reference]; }
    ReadCounts OfStation(unsigned station) const;
    ReadCounts Total() const;

    // A row per reference, then a row per station ("*" as its reference);
    // failures in a column per class, or all in one narrower column.
    enum class Columns { ByClass, Compact };
    Table AsTable(Columns columns = Columns::ByClass) const;

    // Good replies were only counted, never timed: the table has no
    // response-time columns, rather than empty ones.
    void TimesNotMeasured() { timesMeasured_ = false; }
    bool TimesMeasured() const { return timesMeasured_; }

private:
    std::vector<std::string> names_;
    std::vector<unsigned> stations_;
    std::vector<ReadCounts> references_;
    bool timesMeasured_ = true;
};

// The failures of these exchanges by class, in one line: "silent 4, bad-crc 1,
// exception 02x2"; "-" when none failed.
std::string FailureClassesText(const ExchangeCounts& counts);

// "50.0%": lost of all exchanges.
std::string LossText(int lost, int exchanges);

}  // namespace mbrtu::host
