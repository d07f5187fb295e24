// The outputs of a check's one round: each tag's row, the table of what each
// tag answered or why it did not, and the report page.
#pragma once

#include <string>
#include <vector>

#include "host/commands/read_items.h"
#include "host/report/output.h"
#include "host/report/poll_statistics.h"
#include "host/schedule/round_sink.h"

namespace mbrtu::host {

// The columns of a check's rows, and the row of one tag; stationAnswered:
// its station answered another tag so far.
std::vector<std::string> CheckRowColumns();
std::vector<std::vector<Cell>> CheckRows(const ReadItem& item, const ItemStep& step, bool stationAnswered);

// "2 of 3 tags answered", and " (stopped)" after a stop.
std::string CheckClosing(const RoundResult& round, bool stopped);

// The tags' table on standard output, each failure's cause on a line of its
// own under its tag; or, with the rows there, the closing line alone on the
// standard error.
class CheckTable : public RoundSink {
public:
    CheckTable(const std::vector<ReadItem>& items, bool rowsOnStdout) : items_(items), rowsOnStdout_(rowsOnStdout)
    {
        round_.items.resize(items.size());
    }
    void Round(const RoundResult& round) override { round_ = round; }
    void End() override;

private:
    const std::vector<ReadItem>& items_;
    bool rowsOnStdout_;
    RoundResult round_;
};

// --report FILE: tried before the first tag is read, written in full at the end.
class CheckPage : public RoundSink {
public:
    CheckPage(std::string path, std::string list, const std::vector<ReadItem>& items, const PollStatistics& statistics)
        : path_(std::move(path)), list_(std::move(list)), items_(items), statistics_(statistics)
    {
        round_.items.resize(items.size());
    }
    void Begin() override;
    void Round(const RoundResult& round) override { round_ = round; }
    void End() override;

private:
    std::string path_;
    std::string list_;
    const std::vector<ReadItem>& items_;
    const PollStatistics& statistics_;
    RoundResult round_;
};

}  // namespace mbrtu::host
