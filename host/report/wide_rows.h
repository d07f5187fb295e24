// Rows for a spreadsheet: one per poll round, a column per tag.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/report/output.h"

namespace mbrtu::host {

// time, round, one column per tag (its name, or the reference without a tag
// list), then failed: the names of the tags whose reading failed.
std::vector<std::string> WideColumns(const std::vector<std::string>& tagNames);

// A tag's cell in one round: its value, or none when the reading failed;
// one a stop kept from being read, or cut off, is empty and not failed.
struct WideCell {
    std::string name;
    std::optional<Cell> value;
    bool notRead = false;
};

// The failed names are joined by "; ".
std::vector<Cell> WideRow(std::chrono::system_clock::time_point time, int round, const std::vector<WideCell>& cells);

}  // namespace mbrtu::host
