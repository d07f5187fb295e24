#include "host/commands/row_sink.h"

#include "host/base/errors.h"
#include "host/base/outside_text.h"

namespace mbrtu::host {

RowSink::RowSink(const Options& options, std::vector<std::string> columns)
{
    if (options.outputFile.empty()) {
        if (options.format != OutputFormat::Table)
            writer_ = std::make_unique<RowWriter>(stdout, options.format, std::move(columns));
        return;
    }
    const OutputFormat format = options.format == OutputFormat::Jsonl ? OutputFormat::Jsonl : OutputFormat::Csv;
    file_ = std::make_unique<OutputFile>(options.outputFile);
    if (!file_->Fresh() && format == OutputFormat::Csv && !file_->FirstLine().empty() &&
        file_->FirstLine() != CsvHeader(columns)) {
        FailBadInput("--output " + options.outputFile + ": the file's header names other columns (" +
                     ShownText(file_->FirstLine()) + "); these rows have " + CsvHeader(columns) + ": give another file");
    }
    writer_ = std::make_unique<RowWriter>(file_->stream(), format, std::move(columns), file_->Fresh());
    file_->Flush();
}

void RowSink::Row(const std::vector<Cell>& cells)
{
    if (writer_) writer_->Row(cells);
}

void RowSink::EndRound()
{
    if (file_) file_->Flush();
}

void RowSink::Finish()
{
    if (writer_) writer_->Finish();
    EndRound();
}

void ItemRows::Item(const RoundResult& round, std::size_t item)
{
    for (const std::vector<Cell>& row : rowsOf_(round, item)) rows_.Row(row);
}

}  // namespace mbrtu::host
