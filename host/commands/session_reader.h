// The schedule's reads through the session: each item's access cut as it
// asks, or a block of items in one request, counted in the statistics, and
// its end told as an outcome.
#pragma once

#include <map>
#include <vector>

#include "host/binding/session.h"
#include "host/commands/options.h"
#include "host/commands/read_items.h"
#include "host/report/poll_statistics.h"
#include "host/schedule/block_reader.h"

namespace mbrtu::host {

class SessionReader : public BlockLine {
public:
    SessionReader(Session& session, std::vector<ReadItem>& items, const Options& options, PollStatistics& statistics);
    // The device's own number of attempts again.
    ~SessionReader() override;
    SessionReader(const SessionReader&) = delete;
    SessionReader& operator=(const SessionReader&) = delete;

    ReadOutcome ReadAlone(std::size_t item, int attempts) override;
    ReadOutcome ReadBlock(std::span<const std::size_t> items, uint32_t first, uint32_t count, std::size_t askedBy,
                          int attempts) override;
    void Shared(std::size_t item, const ReadOutcome& outcome) override;
    // A good read whose scale takes a value out of range has failed, its station answering.
    ReadOutcome ItemOutcome(std::size_t item, const ReadOutcome& block) override;
    void Note(const std::string& text) override;
    std::string Name(std::span<const std::size_t> items) const override;
    void Skipped(std::size_t item) override { statistics_.Skipped(item); }
    bool StopRequested() const override;

private:
    // How the read since the mark ended; its exchanges, and the good ones only counted.
    ReadOutcome OutcomeSince(std::size_t mark, const std::optional<std::string>& failure, std::vector<Exchange>& exchanges,
                             int& countedOnly);

    struct Pending {
        std::vector<Exchange> exchanges;
        int countedOnly = 0;
    };

    Session& session_;
    std::vector<ReadItem>& items_;
    const Options& options_;
    PollStatistics& statistics_;
    std::vector<uint16_t> block_;
    std::map<std::size_t, Pending> pending_;  // a block's exchanges, until the item they count to is told
};

// The items as the joining rule sees them: each its own request with
// --per-reference, else joined where they lie close (--max-gap).
BlockReader JoinedReader(SessionReader& line, const std::vector<ReadItem>& items, Session& session, const Options& options);

}  // namespace mbrtu::host
