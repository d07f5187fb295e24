// Fuzz target "tags": the input is the text of a tag file, parsed as the
// host parses one before anything is sent.
//
// Every parse must keep these:
//   - nothing escapes but HostError, and that with the status of bad input;
//   - a refusal names its place once, at its start: "tags.csv line N" with N
//     a line of the text (and a column where it gives one), or "tags.csv: "
//     for a file without a header or without tags;
//   - an accepted list, written out again with every field quoted, parses to
//     the same tags.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/targets.h"
#include "fuzz/violation.h"
#include "host/base/errors.h"
#include "host/tags/tag_file.h"
#include "host/values/byte_order.h"
#include "host/values/values.h"

namespace mbrtu::fuzz {
namespace {

using host::Tag;
using host::TagList;

constexpr const char* Path = "tags.csv";

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string TypeText(const host::ValueSpec& spec)
{
    if (spec.type == host::ValueType::Default) return {};
    if (spec.type == host::ValueType::Str) return "str:" + std::to_string(spec.stringRegisters);
    return host::TypeName(spec.type);
}

std::string ScaleText(const std::optional<double>& scale)
{
    if (!scale) return {};
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, *scale);  // the shortest text that reads back the same
    return std::string(text, result.ptr);
}

// The list as a file with every column, every field quoted.
std::string Written(const TagList& list)
{
    std::string text = "name,reference,type,order,scale,decimals,unit,description,max_per_request\n";
    for (const Tag& t : list.tags) {
        const std::string fields[] = {
            t.name,
            t.reference.text,
            TypeText(t.spec),
            t.spec.order ? host::ByteOrderName(*t.spec.order) : "",
            ScaleText(t.scale),
            t.decimals ? std::to_string(*t.decimals) : "",
            t.unit,
            t.description,
            t.maxPerRequest ? std::to_string(*t.maxPerRequest) : "",
        };
        std::string row;
        for (const std::string& f : fields) row += (row.empty() ? "" : ",") + Quoted(f);
        text += row + "\n";
    }
    return text;
}

bool SameReference(const host::Reference& a, const host::Reference& b)
{
    return a.text == b.text && a.area == b.area && a.typeName == b.typeName && a.offset == b.offset && a.bit == b.bit &&
           a.station == b.station && a.classic == b.classic;
}

bool SameTag(const Tag& a, const Tag& b)
{
    return a.name == b.name && SameReference(a.reference, b.reference) && a.spec.type == b.spec.type &&
           a.spec.stringRegisters == b.spec.stringRegisters && a.spec.order == b.spec.order && a.scale == b.scale &&
           a.decimals == b.decimals && a.unit == b.unit && a.description == b.description && a.maxPerRequest == b.maxPerRequest;
}

void CheckRefusal(std::string_view text, const host::HostError& e)
{
    FUZZ_CHECK(e.status() == host::ExitStatus::BadInput, "a refusal without the status of bad input");
    const std::string_view message = e.what();
    const std::string lineMark = std::string(Path) + " line ";
    if (message.starts_with(std::string(Path) + ": ")) return;
    FUZZ_CHECK(message.starts_with(lineMark), "a refusal that names no place");
    std::string_view rest = message.substr(lineMark.size());
    long line = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), line);
    FUZZ_CHECK(error == std::errc{}, "a refusal's line is no number");
    long lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    FUZZ_CHECK(line >= 1 && line <= lines, "a refusal names a line the text does not have");
    rest = rest.substr(static_cast<std::size_t>(end - rest.data()));
    const std::size_t reason = rest.find(": ");
    FUZZ_CHECK(reason != std::string_view::npos, "a refusal's place is not followed by its reason");
    FUZZ_CHECK(!rest.substr(reason + 2).starts_with(Path), "a refusal names its place twice");
}

}  // namespace

int RunTagList(std::span<const uint8_t> input)
{
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    std::snprintf(CallContext, sizeof CallContext, "a tag file of %zu bytes", text.size());
    TagList list;
    try {
        list = host::ParseTagList(text, Path);
    } catch (const host::HostError& e) {
        CheckRefusal(text, e);
        return 0;
    }
    FUZZ_CHECK(!list.tags.empty(), "a list accepted without tags");

    const std::string again = Written(list);
    TagList reread;
    try {
        reread = host::ParseTagList(again, Path);
    } catch (const host::HostError& e) {
        std::fprintf(stderr, "written again:\n%s\nrefused: %s\n", again.c_str(), e.what());
        FUZZ_CHECK(false, "an accepted list, written again, is refused");
    }
    FUZZ_CHECK(reread.tags.size() == list.tags.size(), "an accepted list, written again, has other tags");
    for (std::size_t k = 0; k < list.tags.size(); ++k) {
        FUZZ_CHECK(SameTag(list.tags[k], reread.tags[k]), "an accepted list, written again, reads otherwise");
    }
    return 0;
}

}  // namespace mbrtu::fuzz

#ifndef MBRTU_FUZZ_NO_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return mbrtu::fuzz::RunTagList({data, size}); }
#endif
