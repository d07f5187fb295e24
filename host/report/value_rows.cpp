/*
 * Lays out readings as rows of cells under one fixed list of columns, and cuts those rows down for
 * a person to read. The functions that build rows ask for cells by column name, while ValueView
 * finds them again by position, so rows and columns must be made with the same choice about the
 * bit. WriteValueRows picks between the short view and the full rows by format.
 */
#include "host/report/value_rows.h"

#include <iterator>
#include <string_view>

namespace mbrtu::host {
namespace {

// The columns of every row, in order; a read at a reference with .BIT adds "bit".
constexpr std::string_view RowColumns[] = {"time",  "round",  "station", "reference", "type",
                                           "value", "failed", "failure", "bit"};
constexpr std::size_t BitColumns = 1;

// The name must be one of RowColumns, as the search has no other end. "value" gives 5.
constexpr std::size_t ColumnOf(std::string_view name)
{
    std::size_t at = 0;
    while (RowColumns[at] != name) ++at;
    return at;
}

}  // namespace

std::vector<std::string> ValueRowColumns(bool bitColumn)
{
    // The bit is last in the list, so leaving it out is a matter of taking 8 of the 9.
    const std::size_t count = std::size(RowColumns) - (bitColumn ? 0 : BitColumns);
    return std::vector<std::string>(std::begin(RowColumns), std::begin(RowColumns) + static_cast<std::ptrdiff_t>(count));
}

std::vector<std::string> TagRowColumns(bool bitColumn)
{
    std::vector<std::string> columns = ValueRowColumns(bitColumn);
    columns.emplace_back("name");
    columns.emplace_back("unit");
    return columns;
}

std::vector<Cell> ValueRow(const ReadMoment& moment, unsigned station, const std::string& reference, const std::string& type,
                           const Cell& value)
{
    return MomentCells(moment, station)
        .Set("reference", Cell{reference})
        .Set("type", Cell{type})
        .Set("value", value)
        .In(ValueRowColumns());
}

std::vector<std::vector<Cell>> ReadRows(const Reading& reading, const std::vector<std::string>& columns)
{
    // A failed read may have no values to count, so the number asked for decides: a failed read of
    // ten gives ten rows.
    const std::size_t count = reading.moment.failure ? reading.asked : reading.values.size();
    std::vector<std::vector<Cell>> rows;
    for (std::size_t k = 0; k < count; ++k) rows.push_back(ValueCells(reading, k).In(columns));
    return rows;
}

Table ValueView(const std::vector<std::vector<Cell>>& rows, const Reference& reference, bool bitColumn)
{
    Table table;
    table.columns = {"reference", "value"};
    // With bitColumn the reference must name a bit, and the rows must have been built with the bit
    // column.
    if (bitColumn) table.columns.push_back("bit " + std::to_string(*reference.bit));
    for (const std::vector<Cell>& row : rows) {
        std::vector<Cell> shown{row[ColumnOf("reference")], row[ColumnOf("value")]};
        if (bitColumn) shown.push_back(row[ColumnOf("bit")]);
        table.rows.push_back(std::move(shown));
    }
    return table;
}

void WriteValueRows(std::FILE* out, OutputFormat format, const std::vector<std::vector<Cell>>& rows, const Reference& reference,
                    bool bitColumn)
{
    if (format == OutputFormat::Table) {
        PrintTable(out, format, ValueView(rows, reference, bitColumn));
        return;
    }
    PrintTable(out, format, Table{ValueRowColumns(bitColumn), rows});
}

}  // namespace mbrtu::host
