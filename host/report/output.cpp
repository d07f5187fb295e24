// The three output formats.
#include "host/report/output.h"

#include <algorithm>

#include "host/base/outside_text.h"
#include "host/report/output_fault.h"
#include "host/report/spreadsheet_text.h"

namespace mbrtu::host {
namespace {

// A field as CSV carries it: text from outside shown by the one rule (a
// field may keep its lines), quoted where it would split the field or the row.
std::string CsvField(const std::string& raw, bool number = false)
{
    const std::string shown = ShownLines(raw);
    const std::string text = number ? shown : SpreadsheetSafe(shown);
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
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

// Every byte of the text: a NUL would end fputs and printf's %s.
void Write(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

std::string JsonString(const std::string& text) { return JsonQuoted(text); }

std::string TableText(const Table& table)
{
    // Every cell as the one rule shows it: a table's cells hold neither lines nor control bytes.
    std::vector<std::string> columns;
    for (const std::string& c : table.columns) columns.push_back(ShownText(c));
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : table.rows) {
        rows.emplace_back();
        for (const Cell& cell : row) rows.back().push_back(ShownText(cell.text));
    }
    std::vector<std::size_t> widths(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) widths[c] = columns[c].size();
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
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
    line(columns);
    for (const auto& row : rows) line(row);
    return text;
}

void PrintTable(std::FILE* out, OutputFormat format, const Table& table)
{
    switch (format) {
    case OutputFormat::Table: Write(out, TableText(table)); break;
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
    for (std::size_t c = 0; c < columns.size(); ++c) header += (c ? "," : "") + CsvField(columns[c]);
    return header;
}

RowWriter::RowWriter(std::FILE* out, OutputFormat format, std::vector<std::string> columns, bool header)
    : out_(out), format_(format), columns_(std::move(columns))
{
    if (format_ == OutputFormat::Csv && header) {
        Write(out_, CsvHeader(columns_) + "\n");
        FlushResults(out_);
    }
}

void RowWriter::Row(const std::vector<Cell>& row)
{
    std::string text;
    if (format_ == OutputFormat::Csv) {
        for (std::size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + CsvField(row[c].text, row[c].number);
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
    Write(out_, text);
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
        Write(out, text + "}\n");
        FlushResults(out);
        return;
    }
    Table table;
    table.columns = {"field", "value"};
    for (const auto& [name, cell] : fields) table.rows.push_back({Cell{name}, cell});
    PrintTable(out, format, table);
}

}  // namespace mbrtu::host
