#include "host/report/value_rows.h"

#include "host/report/timestamp.h"

namespace mbrtu::host {
namespace {

constexpr int TimestampDigits = 3;  // milliseconds

const char* RowType(const Layout& layout) { return layout.shape == Shape::Bits ? "bit" : TypeName(layout.type); }

}  // namespace

std::vector<std::string> ValueRowColumns(bool bitColumn)
{
    std::vector<std::string> columns{"time", "round", "station", "reference", "type", "value", "failed", "failure"};
    if (bitColumn) columns.emplace_back("bit");
    return columns;
}

Cell ValueCell(const Layout& layout, const std::string& text)
{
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

}  // namespace mbrtu::host
