// The outputs of a poll's rounds: the terminal view, the wide rows and the
// report page, each a sink of the rounds.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "host/commands/read_items.h"
#include "host/commands/row_sink.h"
#include "host/report/html_report.h"
#include "host/report/poll_statistics.h"
#include "host/report/terminal.h"
#include "host/schedule/round_sink.h"

namespace mbrtu::host {

// One value of a polled item: a column of the wide rows and a tag of the report.
struct PollColumn {
    std::size_t item = 0;
    std::size_t value = 0;
    std::string name;
};
std::vector<PollColumn> PollColumns(const std::vector<ReadItem>& items);

// The rows of an item's read in a round: value rows, or with a tag list the
// rows of tags; a skipped item's rows name it so.
std::vector<std::vector<Cell>> PollItemRows(const ReadItem& item, const ItemStep& step, int round,
                                            const std::vector<std::string>& columns);

// A line per item as it is read, with its counts as they stand; or, on a
// terminal that takes it, the round's values and the station table redrawn
// in place after each round.
class PollView : public RoundSink {
public:
    enum class Mode { Lines, InPlace };
    // In place when standard output is a terminal that takes it.
    static Mode ModeHere();
    PollView(const std::vector<ReadItem>& items, const PollStatistics& statistics, Mode mode);

    void Item(const RoundResult& round, std::size_t item) override;
    void Round(const RoundResult& round) override;

private:
    const std::vector<ReadItem>& items_;
    const PollStatistics& statistics_;
    Mode mode_;
    std::vector<std::string> shown_;  // the last round's values, or its failure
    std::chrono::steady_clock::time_point started_{};
    bool begun_ = false;
    LiveView live_;
};

// A row a round, a column per value (--wide).
class WideRoundRows : public RoundSink {
public:
    WideRoundRows(RowSink& rows, const std::vector<ReadItem>& items, std::vector<PollColumn> columns);

    void Round(const RoundResult& round) override;
    void End() override { rows_.Finish(); }

private:
    RowSink& rows_;
    const std::vector<ReadItem>& items_;
    std::vector<PollColumn> columns_;
};

// --report FILE: there from the start, rewritten every few seconds while
// the poll runs, and once more at its end. Its stations' states and the
// events are learnt from the rounds; its counts are the statistics'.
class PollPage : public RoundSink {
public:
    PollPage(std::string path, std::string title, const std::vector<ReadItem>& items, std::vector<PollColumn> columns,
             const PollStatistics& statistics);

    // What an identification gave of the station, shown in its row.
    void SetIdentity(unsigned station, std::string identity);

    void Begin() override { Write(true); }
    void Item(const RoundResult& round, std::size_t item) override;
    void Round(const RoundResult& round) override;
    void End() override;

    const ReportPage& page() const { return page_; }

private:
    enum class TagState { NotRead, Ok, Failed };
    void Learn(ReportStation& station, const RoundResult& round, std::vector<ReportEvent>& events);
    void Write(bool running);

    std::string path_;
    const std::vector<ReadItem>& items_;
    std::vector<PollColumn> columns_;
    const PollStatistics& statistics_;
    ReportPage page_;
    std::vector<TagState> tagState_;
    int rounds_ = 0;
    std::chrono::steady_clock::time_point written_{};
};

}  // namespace mbrtu::host
