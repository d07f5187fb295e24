// What a terminal must never get raw, checked byte by byte apart from the
// host's own escaping rule: a C0 byte other than a tab or a row's newline,
// DEL, a C1 character, or bytes that are not UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace mbrtu::test {

// "" when the text is safe; else what the first offending byte is and where.
inline std::string FirstUnsafe(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) return "control byte at " + std::to_string(at);
        if (length == 0 || at + length > text.size()) return "not UTF-8 at " + std::to_string(at);
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return "not UTF-8 at " + std::to_string(at);
        }
        if (b == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return "C1 character at " + std::to_string(at);
        at += length;
    }
    return "";
}

}  // namespace mbrtu::test
