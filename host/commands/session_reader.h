// The schedule's reads through the session: each item's access cut as it
// asks, counted in the statistics, and its end told as an outcome.
#pragma once

#include <vector>

#include "host/binding/session.h"
#include "host/commands/options.h"
#include "host/commands/read_items.h"
#include "host/report/poll_statistics.h"
#include "host/schedule/read_outcome.h"

namespace mbrtu::host {

class SessionReader : public RoundReader {
public:
    SessionReader(Session& session, std::vector<ReadItem>& items, const Options& options, PollStatistics& statistics);
    // The device's own number of attempts again.
    ~SessionReader() override;
    SessionReader(const SessionReader&) = delete;
    SessionReader& operator=(const SessionReader&) = delete;

    ReadOutcome Read(std::size_t item, int attempts) override;
    void Skipped(std::size_t item) override { statistics_.Skipped(item); }
    bool StopRequested() const override;

private:
    Session& session_;
    std::vector<ReadItem>& items_;
    const Options& options_;
    PollStatistics& statistics_;
};

}  // namespace mbrtu::host
