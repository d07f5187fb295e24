#include "host/report/value_rows.h"

#include "host/report/timestamp.h"

#include <iterator>
#include <string_view>

namespace mbrtu::host {
namespace {

constexpr int TimestampDigits = 3;  // milliseconds

// The columns of every row, in order; a read at a reference with .BIT adds "bit".
constexpr std::string_view RowColumns[] = {"time",  "round",  "station", "reference", "type",
                                           "value", "failed", "failure", "bit"};
constexpr std::size_t BitColumns = 1;

constexpr std::size_t ColumnOf(std::string_view name)
{
    std::size_t at = 0;
    while (RowColumns[at] != name) ++at;
    return at;
}

const char* RowType(const Layout& layout) { return layout.shape == Shape::Bits ? "bit" : TypeName(layout.type); }

}  // namespace

std::vector<std::string> ValueRowColumns(bool bitColumn)
{
    const std::size_t count = std::size(RowColumns) - (bitColumn ? 0 : BitColumns);
    return std::vector<std::string>(std::begin(RowColumns), std::begin(RowColumns) + static_cast<std::ptrdiff_t>(count));
}

Cell ValueCell(const Layout& layout, const std::string& text)
{
    // A BCD register is a decimal number; one that holds no BCD number is
    // said in words ("bad BCD 0x12AB"), a string.
    if (layout.type == ValueType::Bcd && layout.shape != Shape::Bits) {
        return Cell{text, !text.empty() && text.find_first_not_of("0123456789") == std::string::npos};
    }
    return Cell{text, layout.shape == Shape::Bits || NumericType(layout)};
}

std::vector<Cell> ValueRow(const ReadMoment& moment, unsigned station, const std::string& reference, const std::string& type,
                           const Cell& value)
{
    return {Cell{Rfc3339(moment.time, TimestampDigits)},
            Cell{std::to_string(moment.round), true},
            Cell{std::to_string(station), true},
            Cell{reference},
            Cell{type},
            value,
            Cell{moment.failure ? "true" : "false", true},
            moment.failure ? Cell{*moment.failure} : Cell{"", true}};
}

std::vector<std::vector<Cell>> ReadRows(const Layout& layout, const Reference& reference, unsigned station, std::size_t values,
                                        const std::vector<uint16_t>& elements, const ReadMoment& moment)
{
    const std::vector<std::string> texts = moment.failure ? std::vector<std::string>(values) : FormatValues(layout, elements);
    std::vector<std::vector<Cell>> rows;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const unsigned valueStation = layout.stationStep ? layout.firstStation + static_cast<unsigned>(k) : station;
        const Cell value = moment.failure ? Cell{"", true} : ValueCell(layout, texts[k]);
        auto row = ValueRow(moment, valueStation, ValueReference(layout, reference, k), RowType(layout), value);
        if (layout.bitColumn) {
            row.push_back(moment.failure ? Cell{"", true} : Cell{std::to_string((elements[k] >> *reference.bit) & 1), true});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Table ValueView(const std::vector<std::vector<Cell>>& rows, const Reference& reference, bool bitColumn)
{
    Table table;
    table.columns = {"reference", "value"};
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
