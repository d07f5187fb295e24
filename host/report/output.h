// Results as a table for people, or as CSV or JSON for programs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/commands/options.h"

namespace mbrtu::host {

struct Cell {
    std::string text;
    bool number = false;  // printed bare in JSON
};

struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

// Rows as aligned columns, CSV with a header line, or a JSON array of objects.
void PrintTable(std::FILE* out, OutputFormat format, const Table& table);

// One record, field by field: two columns in a table or CSV, one JSON object.
void PrintRecord(std::FILE* out, OutputFormat format, const std::vector<std::pair<std::string, Cell>>& fields);

std::string JsonString(const std::string& text);

}  // namespace mbrtu::host
