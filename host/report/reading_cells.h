// One read of a reference or a tag, and the cells every output takes from
// it by column name: the value rows and a tag's rows, the tables people
// read, the wide rows, the live view and the report page. A value's text,
// the type word and the join of several values are made here only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/reference.h"
#include "host/report/output.h"
#include "host/values/typed_value.h"
#include "host/values/values.h"

namespace mbrtu::host {

// When a read started, which round it was, and, when it failed, the class
// of the failure.
struct ReadMoment {
    std::chrono::system_clock::time_point time;
    int round = 1;
    std::optional<std::string> failure;
};

struct Reading {
    std::string name;  // the tag's name, or the reference as written
    Reference reference;
    Layout layout;
    unsigned station = 0;
    std::size_t asked = 1;           // values asked for: a failed read has a row for each
    std::vector<TypedValue> values;  // as shown, scaled where the tag says so; none when the read failed
    std::vector<uint16_t> elements;  // as read: the bit column's bits
    std::optional<int> decimals;     // the values' fixed decimals; none: each its shortest text
    std::string unit;
    ReadMoment moment;
};

// The elements of a read as they are, unscaled, with no tag: every value
// the elements hold.
Reading ElementsReading(const Layout& layout, const Reference& reference, unsigned station,
                        const std::vector<uint16_t>& elements, const ReadMoment& moment);

// A row's cells by column name, laid out in the columns of the table or
// rows it goes to; a column the row has no cell for is empty (null in JSON).
class RowCells {
public:
    RowCells& Set(const std::string& column, Cell cell);
    std::vector<Cell> In(const std::vector<std::string>& columns) const;

private:
    std::vector<std::pair<std::string, Cell>> cells_;
};

// "bit" for single bits, else the type's name: "u16", "f32", "str".
std::string TypeWord(const Layout& layout);

// Whether the values can be charted: bits and numbers, not strings.
bool Chartable(const Layout& layout);

// A value's cell: its text, a JSON number where it is one.
Cell ValueCell(const TypedValue& value);

// The values joined by spaces, as people read them; with the unit after.
std::string ValuesText(const std::vector<TypedValue>& values);
std::string ValuesWithUnit(const std::vector<TypedValue>& values, const std::string& unit);

// Every value in one cell: one value is its own cell, several their joined
// text, none (a failed read) empty.
Cell ValuesCell(const std::vector<TypedValue>& values);

// When and where a read was made, and how it ended: time, round, station,
// failed, failure.
RowCells MomentCells(const ReadMoment& moment, unsigned station);

// Value number k of the reading on its own row: time, round, station,
// reference (the value's own), type, value, failed, failure, bit (the bit
// asked for of each register), name, unit.
RowCells ValueCells(const Reading& reading, std::size_t k);

// The whole reading on one row: name, reference (as written), type, value
// (every value in one cell), unit, failed, failure.
RowCells ReadingCells(const Reading& reading);

}  // namespace mbrtu::host
