/*
 * Sends rows to standard output or appends them to a file; for a table on standard output writer_
 * stays null and Row and Finish do nothing.
 */
#include "host/commands/row_sink.h"

namespace mbrtu::host {

RowSink::RowSink(const Options& options, std::vector<std::string> columns)
{
    if (options.outputFile.empty()) {
        if (options.format != OutputFormat::Table)
            writer_ = std::make_unique<RowWriter>(stdout, options.format, std::move(columns));
        return;
    }
    const OutputFormat format = options.format == OutputFormat::Jsonl ? OutputFormat::Jsonl : OutputFormat::Csv;
    // CsvHeader needs the names now, before the next line moves columns away.
    file_ = std::make_unique<OutputFile>(options.outputFile, format, CsvHeader(columns));
    // The writer uses the file's stream, so file_ is declared before writer_ and outlives it.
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
