// Where a command's rows go: standard output in the --format, or with
// --output FILE appended to the file (CSV unless the format is jsonl),
// flushed each round.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/commands/options.h"
#include "host/report/output.h"
#include "host/report/output_file.h"
#include "host/report/value_rows.h"
#include "host/schedule/round_sink.h"

namespace mbrtu::host {

class RowSink {
public:
    // Opens the --output file; throws HostError (BadInput) when the file
    // holds rows of another format or columns: two layouts would mix in it.
    RowSink(const Options& options, std::vector<std::string> columns);

    bool Rows() const { return writer_ != nullptr; }  // rows are written at all
    bool ToFile() const { return file_ != nullptr; }  // to the --output file, not standard output

    void Row(const std::vector<Cell>& cells);
    // The round's rows on their way: flushed, a failed write thrown (HostError, Setup).
    void EndRound();
    void Finish();

private:
    std::unique_ptr<OutputFile> file_;
    std::unique_ptr<RowWriter> writer_;
};

// The rows of each item as it ends, flushed each round: a sink of the rounds.
class ItemRows : public RoundSink {
public:
    using RowsOf = std::function<std::vector<std::vector<Cell>>(const RoundResult& round, std::size_t item)>;
    ItemRows(RowSink& rows, RowsOf rowsOf) : rows_(rows), rowsOf_(std::move(rowsOf)) {}

    void Item(const RoundResult& round, std::size_t item) override;
    void Round(const RoundResult&) override { rows_.EndRound(); }
    void End() override { rows_.Finish(); }

private:
    RowSink& rows_;
    RowsOf rowsOf_;
};

}  // namespace mbrtu::host
