/*
 * Turns a device read into named cells and picks them out in the order a table or row writer wants
 * its columns. ElementsReading decodes the raw elements into a Reading; ValueCells then makes the
 * cells for one of its values, ReadingCells those for all its values together. Both build on
 * MomentCells for the time, round, station and failure. The set of columns is chosen last, by
 * RowCells::In, so one set of cells can serve different column lists.
 */
#include "host/report/reading_cells.h"

#include "host/report/timestamp.h"

namespace mbrtu::host {
namespace {

constexpr int TimestampDigits = 3;  // milliseconds
constexpr const char* ValueSeparator = " ";

// Marked as a number because JSON writes an empty number as null, where an empty text would become
// "".
Cell Empty() { return Cell{"", true}; }

}  // namespace

Reading ElementsReading(const Layout& layout, const Reference& reference, unsigned station,
                        const std::vector<uint16_t>& elements, const ReadMoment& moment)
{
    Reading reading;
    reading.name = reference.text;
    reading.reference = reference;
    reading.layout = layout;
    reading.station = station;
    // Counted from the elements handed in, so it is set on a failed read too, while the values
    // stay empty: 6 elements at 2 per value make 3. The layout's elementsPerValue must not be 0.
    reading.asked = elements.size() / static_cast<std::size_t>(layout.elementsPerValue);
    if (!moment.failure) reading.values = DecodeValues(layout, elements);
    reading.elements = elements;
    reading.moment = moment;
    return reading;
}

// A column holds one cell: setting it again replaces the cell in place. The object itself is
// returned so that calls can be chained.
RowCells& RowCells::Set(const std::string& column, Cell cell)
{
    for (auto& [name, held] : cells_) {
        if (name == column) {
            held = std::move(cell);
            return *this;
        }
    }
    cells_.emplace_back(column, std::move(cell));
    return *this;
}

// The result has one cell per column asked for, in that order. A name never set gives an empty
// cell, and a cell whose name is not asked for is left out.
std::vector<Cell> RowCells::In(const std::vector<std::string>& columns) const
{
    std::vector<Cell> row;
    row.reserve(columns.size());
    for (const std::string& column : columns) {
        Cell cell = Empty();
        for (const auto& [name, held] : cells_) {
            if (name == column) cell = held;
        }
        row.push_back(std::move(cell));
    }
    return row;
}

// The shape is looked at first, so for bits the layout's type plays no part.
std::string TypeWord(const Layout& layout) { return layout.shape == Shape::Bits ? "bit" : TypeName(layout.type); }

bool Chartable(const Layout& layout) { return layout.shape == Shape::Bits || layout.type != ValueType::Str; }

Cell ValueCell(const TypedValue& value) { return Cell{ValueText(value), NumericValue(value)}; }

std::string ValuesText(const std::vector<TypedValue>& values)
{
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) text += (k == 0 ? "" : ValueSeparator) + ValueText(values[k]);
    return text;
}

std::string ValuesWithUnit(const std::vector<TypedValue>& values, const std::string& unit)
{
    return ValuesText(values) + (unit.empty() ? "" : ValueSeparator + unit);
}

Cell ValuesCell(const std::vector<TypedValue>& values)
{
    if (values.empty()) return Empty();
    if (values.size() == 1) return ValueCell(values.front());
    // Several values in one cell are text even when each is a number, since "1 2 3" printed bare
    // would not be valid JSON.
    return Cell{ValuesText(values)};
}

RowCells MomentCells(const ReadMoment& moment, unsigned station)
{
    RowCells cells;
    cells.Set("time", Cell{Rfc3339(moment.time, TimestampDigits)})
        .Set("round", Cell{std::to_string(moment.round), true})
        .Set("station", Cell{std::to_string(station), true})
        .Set("failed", Cell{moment.failure ? "true" : "false", true})
        .Set("failure", moment.failure ? Cell{*moment.failure} : Empty());
    return cells;
}

RowCells ValueCells(const Reading& reading, std::size_t k)
{
    const Layout& layout = reading.layout;
    const ReadMoment& moment = reading.moment;
    // An index past the decoded values gives an empty value cell instead of reading beyond the
    // end.
    const bool read = !moment.failure && k < reading.values.size();
    // When the layout steps through stations, value k belongs to the k-th one after the first:
    // from station 5, value 2 is station 7.
    const unsigned station = layout.stationStep ? layout.firstStation + static_cast<unsigned>(k) : reading.station;
    RowCells cells = MomentCells(moment, station);
    cells.Set("reference", Cell{ValueReference(layout, reading.reference, k)})
        .Set("type", Cell{TypeWord(layout)})
        .Set("value", read ? ValueCell(reading.values[k]) : Empty())
        .Set("name", Cell{reading.name})
        .Set("unit", Cell{reading.unit});
    if (read && layout.bitColumn && k < reading.elements.size()) {
        // Shifts the wanted bit to the lowest place and masks the rest: element 20 (binary 10100)
        // gives 1 for bit 2 and 0 for bit 3. The reference must carry a bit whenever the layout
        // has bitColumn set.
        cells.Set("bit", Cell{std::to_string((reading.elements[k] >> *reading.reference.bit) & 1), true});
    }
    return cells;
}

// One row for the whole read, under the reading's own station and the reference as it was written.
RowCells ReadingCells(const Reading& reading)
{
    RowCells cells = MomentCells(reading.moment, reading.station);
    cells.Set("name", Cell{reading.name})
        .Set("reference", Cell{reading.reference.text})
        .Set("type", Cell{TypeWord(reading.layout)})
        .Set("value", reading.moment.failure ? Empty() : ValuesCell(reading.values))
        .Set("unit", Cell{reading.unit});
    return cells;
}

}  // namespace mbrtu::host
