// The three output formats.
#include "host/report/output.h"

#include <algorithm>

namespace mbrtu::host {
namespace {

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string JsonValue(const Cell& cell)
{
    if (!cell.number) return JsonString(cell.text);
    // Numbers JSON has no word for.
    if (cell.text == "nan" || cell.text == "inf" || cell.text == "-inf") return "null";
    return cell.text;
}

}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void PrintTable(std::FILE* out, OutputFormat format, const Table& table)
{
    switch (format) {
    case OutputFormat::Table: {
        std::vector<std::size_t> widths(table.columns.size());
        for (std::size_t c = 0; c < table.columns.size(); ++c) widths[c] = table.columns[c].size();
        for (const auto& row : table.rows) {
            for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
                widths[c] = std::max(widths[c], row[c].text.size());
            }
        }
        const auto line = [&](const std::vector<std::string>& cells) {
            std::string text;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                text += cells[c];
                if (c + 1 < cells.size()) text += std::string(widths[c] - cells[c].size() + 2, ' ');
            }
            std::fprintf(out, "%s\n", text.c_str());
        };
        line(table.columns);
        for (const auto& row : table.rows) {
            std::vector<std::string> cells;
            for (const Cell& cell : row) cells.push_back(cell.text);
            line(cells);
        }
        break;
    }
    case OutputFormat::Csv: {
        std::string header;
        for (std::size_t c = 0; c < table.columns.size(); ++c) header += (c ? "," : "") + CsvField(table.columns[c]);
        std::fprintf(out, "%s\n", header.c_str());
        for (const auto& row : table.rows) {
            std::string text;
            for (std::size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + CsvField(row[c].text);
            std::fprintf(out, "%s\n", text.c_str());
        }
        break;
    }
    case OutputFormat::Json: {
        std::string text = "[";
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            text += r ? ",\n {" : "{";
            const auto& row = table.rows[r];
            for (std::size_t c = 0; c < row.size() && c < table.columns.size(); ++c) {
                text += (c ? ", " : "") + JsonString(table.columns[c]) + ": " + JsonValue(row[c]);
            }
            text += "}";
        }
        std::fprintf(out, "%s]\n", text.c_str());
        break;
    }
    }
    std::fflush(out);
}

void PrintRecord(std::FILE* out, OutputFormat format, const std::vector<std::pair<std::string, Cell>>& fields)
{
    if (format == OutputFormat::Json) {
        std::string text = "{";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            text += (i ? ",\n " : "") + JsonString(fields[i].first) + ": " + JsonValue(fields[i].second);
        }
        std::fprintf(out, "%s}\n", text.c_str());
        std::fflush(out);
        return;
    }
    Table table;
    table.columns = {"field", "value"};
    for (const auto& [name, cell] : fields) table.rows.push_back({Cell{name}, cell});
    PrintTable(out, format, table);
}

}  // namespace mbrtu::host
