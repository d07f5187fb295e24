/*
 * Turns bytes of any content into text fit to display or to place in a JSON string. Both display
 * functions and the JSON one go through one loop, which takes a UTF-8 sequence at a time, copies
 * printable ones unchanged and replaces control characters and invalid bytes with visible escapes.
 * The JSON form then escapes that result again. No state is kept between calls.
 */
#include "host/base/outside_text.h"

#include <cstdint>
#include <cstdio>

namespace mbrtu::host {
namespace {

constexpr char32_t LastC0 = 0x1F;
constexpr char32_t Delete = 0x7F;
constexpr char32_t FirstC1 = 0x80;
constexpr char32_t LastC1 = 0x9F;

// The length of the valid UTF-8 sequence at the start of `bytes` and the
// code point it encodes; 0 when the first byte does not begin one (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Sequence(std::string_view bytes, char32_t& point)
{
    const auto byte = [&bytes](std::size_t k) { return static_cast<uint8_t>(bytes[k]); };
    // Reads the first byte unchecked, so the caller must pass a non-empty view.
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t lowest = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only points beyond
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        point = (point << 6) | (byte(k) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0 80
    // to the surrogate 0xD800.
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

std::string Escape(const char* form, unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

std::string Shown(std::string_view bytes, bool keepLines)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(bytes, point);
        if (length == 0) {
            out += Escape("\\x%02x", static_cast<uint8_t>(bytes.front()));
            // Drops one byte only, so decoding resumes at the next: E2 82 41 becomes \xe2\x82A.
            bytes.remove_prefix(1);
            continue;
        }
        // Must precede the tab and newline branches below, which would otherwise escape both.
        if (keepLines && (point == '\n' || point == '\t')) {
            out += static_cast<char>(point);
        } else if (point == 0) {
            out += "\\0";
        } else if (point == '\t') {
            out += "\\t";
        } else if (point == '\n') {
            out += "\\n";
        } else if (point == '\r') {
            out += "\\r";
        } else if (point <= LastC0 || point == Delete) {
            out += Escape("\\x%02x", static_cast<unsigned>(point));
        } else if (point >= FirstC1 && point <= LastC1) {
            out += Escape("\\u%04x", static_cast<unsigned>(point));
        } else {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return out;
}

}  // namespace

std::string ShownText(std::string_view bytes) { return Shown(bytes, false); }

std::string ShownLines(std::string_view bytes) { return Shown(bytes, true); }

// Working on ShownLines' output keeps the result valid UTF-8. The backslash of an escape made
// there is doubled, so byte 0xFF is written \\xff and a JSON reader gets the four characters \xff.
std::string JsonQuoted(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : ShownLines(bytes)) {
        const auto u = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u <= LastC0 || u == Delete) {
            out += Escape("\\u%04x", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace mbrtu::host
