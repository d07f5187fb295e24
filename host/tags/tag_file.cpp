// Reading a tag list: CSV fields (quoted ones may hold commas and doubled
// quotes), then each field checked for what it names.
#include "host/tags/tag_file.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "host/base/errors.h"
#include "host/base/outside_text.h"
#include "host/tags/regular_file.h"
#include "host/values/byte_order.h"
#include "host/values/typed_value.h"
#include "host/values/values.h"

namespace mbrtu::host {
namespace {

// Without its removal in ParseTagList the first header field would carry these three bytes and be
// refused as an unknown column.
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";  // spreadsheets put it before the header
constexpr char CommentMark = '#';

// A new column needs an entry in ColumnNames, its name in ColumnList for the refusal's text, and a
// case in ParseTagList's switch; without the case its values would be checked for control
// characters and then dropped.
enum class Column { Name, Reference, Type, Order, Scale, Decimals, Unit, Description, MaxPerRequest, Chart };
struct ColumnName {
    const char* name;
    Column column;
};
constexpr ColumnName ColumnNames[] = {
    {"name", Column::Name},
    {"reference", Column::Reference},
    {"type", Column::Type},
    {"order", Column::Order},
    {"scale", Column::Scale},
    {"decimals", Column::Decimals},
    {"unit", Column::Unit},
    {"description", Column::Description},
    {"max_per_request", Column::MaxPerRequest},
    {"chart", Column::Chart},
};
constexpr const char* ColumnList = "name, reference, type, order, scale, decimals, unit, description, max_per_request, chart";

// One field as Split leaves it: outer quotes and surrounding blanks gone, column counted from 1 so
// it can go straight into a FilePlace.
struct Field {
    std::string text;
    int column = 0;
};

// The cast matters where char is signed: bytes from 0x80 up would compare as negative and UTF-8
// text such as a degree sign in a unit would be refused. A tab counts as a control character here.
bool Printable(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') return false;
    }
    return true;
}

// Returns a view into the same text. '\r' is dropped only at the end, where a file with CRLF line
// ends leaves one after the split at '\n'.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Keeps only the path, so that each refusal can name the file; nothing carries over from one line
// to the next.
class Reader {
public:
    explicit Reader(std::string path) : path_(std::move(path)) {}

    // Does not return, so callers may rely on the checked condition afterwards. An empty column
    // name is left out of the message, as for faults found while splitting, before a field is
    // matched to its column.
    [[noreturn]] void Refuse(const FilePlace& place, const std::string& column, const std::string& why) const
    {
        FailBadInput(PlaceText(path_, place, column) + why);
    }

    // One line's fields; a quoted field keeps commas, and "" stands for ".
    std::vector<Field> Split(std::string_view line, int lineNumber) const
    {
        std::vector<Field> fields;
        std::size_t at = 0;
        int column = 1;
        // Each pass takes one field and stops at its comma or at the line's end. For example, "a
        // ""b"", c",x gives the two fields a "b", c and x.
        while (true) {
            Field field;
            field.column = column;
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
            if (at < line.size() && line[at] == '"') {
                ++at;
                bool closed = false;
                while (at < line.size()) {
                    if (line[at] == '"') {
                        // The doubled quote must be tested before the closing one, or the first of
                        // the pair would end the field.
                        if (at + 1 < line.size() && line[at + 1] == '"') {
                            field.text += '"';
                            at += 2;
                            continue;
                        }
                        closed = true;
                        ++at;
                        break;
                    }
                    field.text += line[at++];
                }
                // The caller has already cut the text at '\n', so a quoted field cannot run on to
                // the next line.
                if (!closed) Refuse({lineNumber, column}, "", "a quoted field is not closed on its line");
                while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
                if (at < line.size() && line[at] != ',') {
                    Refuse({lineNumber, column}, "", "text after a quoted field's closing quote");
                }
            } else {
                // With no comma left, find gives npos, the largest size, and min turns it into the
                // line's end.
                const std::size_t end = std::min(line.find(',', at), line.size());
                field.text = std::string(Trim(line.substr(at, end - at)));
                if (field.text.find('"') != std::string::npos) {
                    Refuse({lineNumber, column}, "", "a quote inside a field that does not begin with one");
                }
                at = end;
            }
            fields.push_back(std::move(field));
            // A comma at the very end does not stop the loop: at then equals the line's size and
            // one more pass adds an empty field, so "a,b," has three fields.
            if (at >= line.size()) break;
            ++at;  // the comma
            ++column;
        }
        return fields;
    }

private:
    std::string path_;
};

// strtod also reads "inf" and "nan" and turns too large a number into infinity, all caught by
// isfinite. The end check refuses trailing text such as "0.1x", and zero is refused because it
// would show every finite reading as 0.
std::optional<double> ParseScale(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value == 0) return std::nullopt;
    return value;
}

// The whole text must be the number: "2.5" stops at the point and is refused, as are "+3" and a
// leading blank, which from_chars does not accept. A number too large for int comes back as an
// error, not as a wrapped value.
std::optional<int> ParseCount(const std::string& text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The types that an order column may go with: numbers over two or four registers. The check in
// ParseTagList lets Default through separately.
bool WideNumber(ValueType type)
{
    return type == ValueType::U32 || type == ValueType::I32 || type == ValueType::F32 || type == ValueType::U64 ||
           type == ValueType::I64 || type == ValueType::F64;
}

}  // namespace

std::string PlaceText(const std::string& path, const FilePlace& place, const std::string& column)
{
    std::string text = path + " line " + std::to_string(place.line);
    if (place.column > 0) {
        text += ", column " + std::to_string(place.column);
        if (!column.empty()) text += " (" + column + ")";
    }
    return text + ": ";
}

// Takes the text line by line: the first line that is neither blank nor a comment is the header,
// and each later one becomes a tag whose fields are read by the header's order. The first fault
// found ends the parse through a refusal, so a returned list has passed every check here and holds
// at least one tag.
TagList ParseTagList(std::string_view text, const std::string& path)
{
    if (text.starts_with(Utf8Mark)) text.remove_prefix(Utf8Mark.size());
    const Reader reader(path);
    TagList list;
    list.path = path;

    // Also tells which stage the parse is in: empty until the header row is accepted, and never
    // empty after it, since name and reference are both required.
    std::vector<std::pair<Column, std::string>> header;  // per field: what it holds, its name
    std::map<std::string, int> names;                    // tag name -> its line
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so that refusals give the line
        // number an editor shows.
        ++lineNumber;
        // Trimmed only for this test; Split gets the untrimmed line. A name beginning with '#' in
        // the first column has to be quoted, because the line then begins with a quote and is not
        // taken for a comment.
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == CommentMark) {
            if (end == text.size()) break;
            continue;
        }
        const std::vector<Field> fields = reader.Split(line, lineNumber);

        if (header.empty()) {
            for (const Field& f : fields) {
                const ColumnName* known = nullptr;
                for (const ColumnName& c : ColumnNames) {
                    // Names must match exactly, case included, so "Name" is an unknown column.
                    if (f.text == c.name) known = &c;
                }
                if (known == nullptr) {
                    reader.Refuse({lineNumber, f.column}, "",
                                  "unknown column '" + ShownText(f.text) + "' in the header; the columns are " + ColumnList);
                }
                // Two columns of one kind would let the later field silently replace the earlier
                // one in the switch below.
                for (const auto& [column, name] : header) {
                    if (column == known->column)
                        reader.Refuse({lineNumber, f.column}, "", "column '" + ShownText(f.text) + "' twice");
                }
                header.emplace_back(known->column, f.text);
            }
            for (const Column needed : {Column::Name, Column::Reference}) {
                bool found = false;
                for (const auto& [column, name] : header) found = found || column == needed;
                if (!found) {
                    reader.Refuse({lineNumber, 0}, "",
                                  std::string("the header has no '") + (needed == Column::Name ? "name" : "reference") +
                                      "' column (a header row names the columns: name,reference,type,order)");
                }
            }
            if (end == text.size()) break;
            continue;
        }

        // Too many fields are refused, too few are not. Under a four-column header a row ending in
        // an extra comma has five fields and is refused at column 5.
        if (fields.size() > header.size()) {
            reader.Refuse({lineNumber, fields[header.size()].column}, "",
                          "more fields than the header's " + std::to_string(header.size()) + " columns");
        }
        Tag tag;
        std::string orderText;
        FilePlace orderPlace;
        for (std::size_t i = 0; i < header.size(); ++i) {
            const Column column = header[i].first;
            const std::string& columnName = header[i].second;  // named, not bound: a lambda below takes it
            const FilePlace place{lineNumber, static_cast<int>(i) + 1};
            // A row may stop early: missing fields read as empty, which leaves optional ones unset
            // and still gets a missing name or reference refused below.
            const std::string value = i < fields.size() ? fields[i].text : std::string();
            const std::string shown = ShownText(value);  // as a refusal quotes it
            // Always leaves by way of Refuse, so the cases below may use an optional right after
            // checking it.
            const auto refuse = [&](const std::string& why) { reader.Refuse(place, columnName, why); };
            // Done before the switch so it covers unit, description and chart too, which are
            // stored with no other check.
            if (!Printable(value)) refuse("holds a control character");
            switch (column) {
            case Column::Name:
                if (value.empty()) refuse("the tag has no name");
                if (const auto seen = names.find(value); seen != names.end()) {
                    refuse("tag '" + shown + "' is named on line " + std::to_string(seen->second) + " already");
                }
                names.emplace(value, lineNumber);
                tag.name = value;
                break;
            case Column::Reference:
                if (value.empty()) refuse("the tag has no reference");
                tag.referencePlace = place;
                // The parser's reason knows nothing of the file, so it is refused again with the
                // line and column in front.
                try {
                    tag.reference = ParseReference(value);
                } catch (const HostError& e) {
                    refuse(e.what());
                }
                break;
            case Column::Type:
                tag.typePlace = place;
                // An empty type leaves ValueType::Default, which BindTags resolves from the
                // reference.
                if (value.empty()) break;
                {
                    // The notation's own refusal (str:N out of range) is placed here once.
                    std::optional<ValueSpec> spec;
                    try {
                        spec = ParseValueTypeName(value);
                    } catch (const HostError& e) {
                        refuse(e.what());
                    }
                    if (!spec) refuse("unknown type '" + shown + "'; the types are " + ValueTypeList());
                    // Copied member by member, not as a whole spec: the header may put order
                    // before type, and assigning the whole would lose the order already read.
                    tag.spec.type = spec->type;
                    tag.spec.stringRegisters = spec->stringRegisters;
                }
                break;
            case Column::Order:
                if (value.empty()) break;
                tag.spec.order = ParseByteOrder(value);
                if (!tag.spec.order) refuse("unknown order '" + shown + "'; the orders are ABCD, CDAB, BADC and DCBA");
                // Kept for the check after the loop, when this field's text and place are out of
                // scope.
                orderText = shown;
                orderPlace = place;
                break;
            case Column::Scale:
                if (value.empty()) break;
                tag.scale = ParseScale(value);
                if (!tag.scale) refuse("scale '" + shown + "' is not a finite number other than 0");
                break;
            case Column::Decimals:
                tag.decimalsPlace = place;
                if (value.empty()) break;
                tag.decimals = ParseCount(value, 0, MostDecimals);
                if (!tag.decimals) refuse("decimals '" + shown + "' is not a count from 0 to " + std::to_string(MostDecimals));
                break;
            case Column::Unit: tag.unit = value; break;
            case Column::Description: tag.description = value; break;
            case Column::Chart: tag.chart = value; break;
            case Column::MaxPerRequest:
                if (value.empty()) break;
                tag.maxPerRequest = ParseCount(value, 1, MaxTagMaxPerRequest);
                if (!tag.maxPerRequest) {
                    refuse("max_per_request '" + shown + "' is not a count from 1 to " + std::to_string(MaxTagMaxPerRequest));
                }
                break;
            }
        }
        // What the type alone tells; what the reference can carry is the driver's to say (see BindTags).
        if (tag.spec.order && tag.spec.type != ValueType::Default && !WideNumber(tag.spec.type)) {
            // This waits until all fields are read because columns may come in any order. Order
            // CDAB with u16 is refused; with no type it passes, as the width is not known yet.
            reader.Refuse(orderPlace, "order",
                          "order " + orderText + " needs a 32- or 64-bit type (u32, i32, f32, u64, i64, f64), not " +
                              std::string(TypeName(tag.spec.type)));
        }
        // Str and Hex come only from a type field that was filled in, so typePlace is set whenever
        // this refuses.
        if (tag.scale && (tag.spec.type == ValueType::Str || tag.spec.type == ValueType::Hex)) {
            reader.Refuse(tag.typePlace, "type", "a " + std::string(TypeName(tag.spec.type)) + " value cannot be scaled");
        }
        if (tag.decimals && (tag.spec.type == ValueType::Str || tag.spec.type == ValueType::Hex)) {
            reader.Refuse(tag.decimalsPlace, "decimals",
                          "a " + std::string(TypeName(tag.spec.type)) + " value is no number to show with decimals");
        }
        list.tags.push_back(std::move(tag));
        if (end == text.size()) break;
    }
    // Reached by an empty file or one of comments alone; there is no line to point at, so only the
    // path is named.
    if (header.empty()) FailBadInput(path + ": no header row (name,reference,type,order) and no tags");
    if (list.tags.empty()) FailBadInput(path + ": no tags after the header row");
    // The list lives for the whole run: no room spare from its growth.
    list.tags.shrink_to_fit();
    return list;
}

// The tag's strings are copies, so the file's text need not outlive the call.
TagList ReadTagList(const std::string& path)
{
    return ParseTagList(ReadRegularFile(path, MaxTagFileBytes, "--tags " + path), path);
}

}  // namespace mbrtu::host
