// Results as a table for people, or as CSV or JSON for programs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/report/output_format.h"

namespace mbrtu::host {

struct Cell {
    std::string text;
    bool number = false;  // printed bare in JSON (true, false and numbers); empty: null
};

struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

// Rows as aligned columns, CSV with a header line, a JSON array of objects,
// or one JSON object a line.
void PrintTable(std::FILE* out, OutputFormat format, const Table& table);

// The table as aligned columns, a line each, the header first.
std::string TableText(const Table& table);

// Rows as they come, for CSV, JSON and JSON lines: the header (or the JSON
// array's opening) before the first row, the array's close at Finish.
class RowWriter {
public:
    // header false: rows appended under a CSV header already there.
    RowWriter(std::FILE* out, OutputFormat format, std::vector<std::string> columns, bool header = true);
    void Row(const std::vector<Cell>& cells);
    void Finish();

private:
    std::FILE* out_;
    OutputFormat format_;
    std::vector<std::string> columns_;
    std::size_t rows_ = 0;
    bool finished_ = false;
};

// One record, field by field: two columns in a table or CSV, one JSON object.
void PrintRecord(std::FILE* out, OutputFormat format, const std::vector<std::pair<std::string, Cell>>& fields);

std::string JsonString(const std::string& text);

// The header line a CSV RowWriter writes for the columns, without its newline.
std::string CsvHeader(const std::vector<std::string>& columns);

}  // namespace mbrtu::host
