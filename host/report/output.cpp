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

namespace {

// The table's lines in turn, the header first: widths come from a first pass
// over the cells, so no copy of the table is kept while its lines are made.
template <typename LineSink>
void TableLines(const Table& table, LineSink&& sink)
{
    // Every cell as the one rule shows it: a table's cells hold neither lines nor control bytes.
    std::vector<std::size_t> widths(table.columns.size());
    for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = ShownText(table.columns[c]).size();
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], ShownText(row[c].text).size());
        }
    }
    std::string text;
    const auto line = [&](std::size_t count, const auto& cellText) {
        text.clear();
        for (std::size_t c = 0; c < count; ++c) {
            const std::string shown = ShownText(cellText(c));
            text += shown;
            if (c + 1 < count && c < widths.size()) text.append(widths[c] - shown.size() + 2, ' ');
        }
        text += '\n';
        sink(text);
    };
    line(table.columns.size(), [&](std::size_t c) -> const std::string& { return table.columns[c]; });
    for (const auto& row : table.rows) {
        line(row.size(), [&](std::size_t c) -> const std::string& { return row[c].text; });
    }
}

}  // namespace

std::string TableText(const Table& table)
{
    std::string text;
    TableLines(table, [&](const std::string& line) { text += line; });
    return text;
}

void PrintTable(std::FILE* out, OutputFormat format, const Table& table)
{
    switch (format) {
    case OutputFormat::Table: TableLines(table, [&](const std::string& line) { Write(out, line); }); break;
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
