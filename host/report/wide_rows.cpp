/*
 * Builds one row per round with a cell for each tag, and gathers the names of failed tags in the
 * last cell. Cells are matched to columns by place alone, so they must come in the order of the
 * names given to WideColumns.
 */
#include "host/report/wide_rows.h"

#include "host/report/timestamp.h"

namespace mbrtu::host {
namespace {

constexpr int TimestampDigits = 3;  // milliseconds, as the other rows
constexpr const char* FailedSeparator = "; ";

}  // namespace

std::vector<std::string> WideColumns(const std::vector<std::string>& tagNames)
{
    std::vector<std::string> columns{"time", "round"};
    columns.insert(columns.end(), tagNames.begin(), tagNames.end());
    columns.emplace_back("failed");
    return columns;
}

std::vector<Cell> WideRow(std::chrono::system_clock::time_point time, int round, const std::vector<WideCell>& cells)
{
    std::vector<Cell> row{Cell{Rfc3339(time, TimestampDigits)}, Cell{std::to_string(round), true}};
    std::string failed;
    for (const WideCell& c : cells) {
        if (c.value) {
            row.push_back(*c.value);
            continue;
        }
        row.push_back(Cell{"", true});
        // The empty cell above still holds the column's place. Failed "a" and "c" around an unread
        // "b" give "a; c".
        if (c.notRead) continue;
        failed += (failed.empty() ? "" : FailedSeparator) + c.name;
    }
    row.push_back(Cell{failed});
    return row;
}

}  // namespace mbrtu::host
