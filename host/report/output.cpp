// The three output formats.
#include "host/report/output.h"

#include <algorithm>

#include "host/report/output_fault.h"
#include "host/report/spreadsheet_text.h"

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
    // No value, and numbers JSON has no word for.
    if (cell.text.empty() || cell.text == "nan" || cell.text == "inf" || cell.text == "-inf") return "null";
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

std::string TableText(const Table& table)
{
    std::vector<std::size_t> widths(table.columns.size());
    for (std::size_t c = 0; c < table.columns.size(); ++c) widths[c] = table.columns[c].size();
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].text.size());
        }
    }
    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            text += cells[c];
            if (c + 1 < cells.size() && c < widths.size()) {
                text += std::string(widths[c] - cells[c].size() + 2, ' ');
            }
        }
        text += '\n';
    };
    line(table.columns);
    for (const auto& row : table.rows) {
        std::vector<std::string> cells;
        for (const Cell& cell : row) cells.push_back(cell.text);
        line(cells);
    }
    return text;
}

void PrintTable(std::FILE* out, OutputFormat format, const Table& table)
{
    switch (format) {
    case OutputFormat::Table: std::fputs(TableText(table).c_str(), out); break;
    case OutputFormat::Csv:
    case OutputFormat::Json:
    case OutputFormat::Jsonl: {
        RowWriter writer(out, format, table.columns);
        for (const auto& row : table.rows) writer.Row(row);
        writer.Finish();
        break;
    }
    }
    FlushResults(out);
}

std::string CsvHeader(const std::vector<std::string>& columns)
{
    std::string header;
    for (std::size_t c = 0; c < columns.size(); ++c) header += (c ? "," : "") + CsvField(SpreadsheetSafe(columns[c]));
    return header;
}

RowWriter::RowWriter(std::FILE* out, OutputFormat format, std::vector<std::string> columns, bool header)
    : out_(out), format_(format), columns_(std::move(columns))
{
    if (format_ == OutputFormat::Csv && header) {
        std::fprintf(out_, "%s\n", CsvHeader(columns_).c_str());
        FlushResults(out_);
    }
}

void RowWriter::Row(const std::vector<Cell>& row)
{
    std::string text;
    if (format_ == OutputFormat::Csv) {
        for (std::size_t c = 0; c < row.size(); ++c)
            text += (c ? "," : "") + CsvField(row[c].number ? row[c].text : SpreadsheetSafe(row[c].text));
        text += "\n";
    } else {
        if (format_ == OutputFormat::Json) text = rows_ ? ",\n " : "[";
        text += "{";
        for (std::size_t c = 0; c < row.size() && c < columns_.size(); ++c) {
            text += (c ? ", " : "") + JsonString(columns_[c]) + ": " + JsonValue(row[c]);
        }
        text += format_ == OutputFormat::Jsonl ? "}\n" : "}";
    }
    ++rows_;
    std::fputs(text.c_str(), out_);
    FlushResults(out_);
}

void RowWriter::Finish()
{
    if (finished_) return;
    finished_ = true;
    if (format_ == OutputFormat::Json) std::fputs(rows_ ? "]\n" : "[]\n", out_);
    FlushResults(out_);
}

void PrintRecord(std::FILE* out, OutputFormat format, const std::vector<std::pair<std::string, Cell>>& fields)
{
    if (format == OutputFormat::Json || format == OutputFormat::Jsonl) {
        std::string text = "{";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const char* separator = format == OutputFormat::Jsonl ? ", " : ",\n ";  // one line for jsonl
            text += (i ? separator : "") + JsonString(fields[i].first) + ": " + JsonValue(fields[i].second);
        }
        std::fprintf(out, "%s}\n", text.c_str());
        FlushResults(out);
        return;
    }
    Table table;
    table.columns = {"field", "value"};
    for (const auto& [name, cell] : fields) table.rows.push_back({Cell{name}, cell});
    PrintTable(out, format, table);
}

}  // namespace mbrtu::host
