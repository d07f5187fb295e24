// The rows a script reads: one per reference per read, with the same columns
// for read, poll, scan and status; a tag's rows add its name and unit.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/base/reference.h"
#include "host/report/output.h"
#include "host/report/reading_cells.h"

namespace mbrtu::host {

// time (RFC 3339 UTC, milliseconds), round, station, reference, type, value,
// failed, failure; a read at a reference with .BIT adds "bit".
std::vector<std::string> ValueRowColumns(bool bitColumn = false);

// The value rows' columns and then name and unit, for the rows of tags.
std::vector<std::string> TagRowColumns(bool bitColumn);

// The rows of one read in the columns given: one per value, or when the
// read failed one per value asked for, with no value and the failure's class.
std::vector<std::vector<Cell>> ReadRows(const Reading& reading, const std::vector<std::string>& columns);

// A row of the value rows' columns built from its parts, for a command that
// shows something other than a register read.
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
