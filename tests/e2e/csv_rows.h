// The rows mbrtu-host prints with --format csv, found by the names in their
// header: a test asks for the value or the reference of a row and does not
// care where the column stands or what other columns the row carries.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mbrtu::e2e {

class CsvRows {
public:
    // The header line, then a row a line; cells are separated by commas and
    // may be quoted, with a doubled quote inside for a quote.
    explicit CsvRows(const std::string& csv)
    {
        std::vector<std::vector<std::string>> lines = Parse(csv);
        if (lines.empty()) return;
        header_ = std::move(lines.front());
        rows_.assign(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
    }

    bool empty() const { return rows_.empty(); }
    std::size_t size() const { return rows_.size(); }

    // The cell of a row under the column of that name; empty where the row is
    // short. A column the header does not name fails the test.
    std::string Cell(std::size_t row, std::string_view column) const
    {
        const std::size_t c = Index(column);
        if (c >= header_.size() || row >= rows_.size() || c >= rows_[row].size()) return {};
        return rows_[row][c];
    }

    // The cells of every row under one column.
    std::vector<std::string> Column(std::string_view column) const
    {
        std::vector<std::string> cells;
        for (std::size_t r = 0; r < rows_.size(); ++r) cells.push_back(Cell(r, column));
        return cells;
    }

    // The header and the rows with only these columns, in this order: a line
    // each, cells joined by commas as they were read.
    std::string Only(std::initializer_list<std::string_view> columns) const
    {
        std::vector<std::size_t> picked;
        for (const std::string_view name : columns) picked.push_back(Index(name));
        return Text(picked);
    }

    // The header and the rows without these columns (those the header names).
    std::string Without(std::initializer_list<std::string_view> columns) const
    {
        std::vector<std::size_t> kept;
        for (std::size_t c = 0; c < header_.size(); ++c) {
            bool dropped = false;
            for (const std::string_view name : columns) dropped = dropped || header_[c] == name;
            if (!dropped) kept.push_back(c);
        }
        return Text(kept);
    }

    // How many rows hold each of these texts under its column.
    std::size_t Count(std::initializer_list<std::pair<std::string_view, std::string_view>> cells) const
    {
        std::size_t n = 0;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            bool all = true;
            for (const auto& [column, text] : cells) all = all && Cell(r, column) == text;
            if (all) ++n;
        }
        return n;
    }

private:
    std::size_t Index(std::string_view column) const
    {
        for (std::size_t c = 0; c < header_.size(); ++c) {
            if (header_[c] == column) return c;
        }
        if (!header_.empty()) ADD_FAILURE() << "the rows have no column " << column;
        return header_.size();
    }

    std::string Text(const std::vector<std::size_t>& columns) const
    {
        std::string text;
        const auto line = [&](const std::vector<std::string>& cells) {
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (k != 0) text += ',';
                if (columns[k] < header_.size() && columns[k] < cells.size()) text += cells[columns[k]];
            }
            text += '\n';
        };
        if (header_.empty()) return text;
        line(header_);
        for (const std::vector<std::string>& row : rows_) line(row);
        return text;
    }

    static std::vector<std::vector<std::string>> Parse(const std::string& csv)
    {
        std::vector<std::vector<std::string>> lines;
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (std::size_t at = 0; at < csv.size(); ++at) {
            const char c = csv[at];
            if (quoted) {
                if (c != '"') {
                    cell += c;
                } else if (at + 1 < csv.size() && csv[at + 1] == '"') {
                    cell += '"';
                    ++at;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                cells.push_back(std::move(cell));
                cell.clear();
            } else if (c == '\n') {
                cells.push_back(std::move(cell));
                cell.clear();
                lines.push_back(std::move(cells));
                cells.clear();
            } else if (c != '\r') {
                cell += c;
            }
        }
        if (!cell.empty() || !cells.empty()) {
            cells.push_back(std::move(cell));
            lines.push_back(std::move(cells));
        }
        return lines;
    }

    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace mbrtu::e2e
