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
    file_ = std::make_unique<OutputFile>(options.outputFile, format, CsvHeader(columns));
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

std::vector<std::string> TagRowColumns(bool bitColumn)
{
    std::vector<std::string> columns = ValueRowColumns(bitColumn);
    columns.emplace_back("name");
    columns.emplace_back("unit");
    return columns;
}

std::vector<std::vector<Cell>> TagRows(const ReadItem& item, unsigned station, const ReadMoment& moment)
{
    std::vector<std::vector<Cell>> rows = ReadRows(item.layout, item.reference, station, item.values, item.elements, moment);
    const std::vector<std::string> shown = moment.failure ? std::vector<std::string>() : ShownValues(item);
    constexpr std::size_t ValueColumn = 5;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (item.scale && k < shown.size()) rows[k][ValueColumn] = ShownCell(item, shown[k]);
        rows[k].push_back(Cell{item.name});
        rows[k].push_back(Cell{item.unit});
    }
    return rows;
}

}  // namespace mbrtu::host
