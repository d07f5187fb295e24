// The rows a script reads: one per reference per read, with the same columns
// for read, poll, scan and status.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/base/reference.h"
#include "host/report/output.h"
#include "host/values/values.h"

namespace mbrtu::host {

// time (RFC 3339 UTC, milliseconds), round, station, reference, type, value,
// failed, failure; a read at a reference with .BIT adds "bit".
std::vector<std::string> ValueRowColumns(bool bitColumn = false);

// One read as the rows show it: when it started, which round, and, when it
// failed, the class of the failure.
struct ReadMoment {
    std::chrono::system_clock::time_point time;
    int round = 1;
    std::optional<std::string> failure;
};

// A value's text in the row: a number, a string for the types that are text,
// null for none. Every value type's formatting passes through here.
Cell ValueCell(const Layout& layout, const std::string& text);

// The rows of one read: one per value, or when the read failed one per value
// asked for, with no value and the failure's class.
std::vector<std::vector<Cell>> ReadRows(const Layout& layout, const Reference& reference, unsigned station, std::size_t values,
                                        const std::vector<uint16_t>& elements, const ReadMoment& moment);

// A row of the same columns built from its parts, for a command that shows
// something other than a register read.
std::vector<Cell> ValueRow(const ReadMoment& moment, unsigned station, const std::string& reference, const std::string& type,
                           const Cell& value);

// The rows as a person reads them: each value's reference and value, and the
// bit asked for.
Table ValueView(const std::vector<std::vector<Cell>>& rows, const Reference& reference, bool bitColumn);

// The rows in the format chosen: the person's view for the table, every
// column for csv, json and jsonl.
void WriteValueRows(std::FILE* out, OutputFormat format, const std::vector<std::vector<Cell>>& rows, const Reference& reference,
                    bool bitColumn);

}  // namespace mbrtu::host
