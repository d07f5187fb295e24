// Text that came from outside the host (a device's strings, a tag list's
// names, units and descriptions, an existing file's header) is data: it
// never steers a terminal, breaks a CSV or JSON document, or loses the
// bytes after a NUL. One rule escapes it, the same in every output.
#pragma once

#include <string>
#include <string_view>

namespace mbrtu::host {

// The text with every byte kept, and each that could act on a terminal
// written as an escape: \0 \t \n \r, \xNN for the other control bytes (C0,
// DEL) and for a byte that is not part of valid UTF-8 (e.g. a raw 0x9B),
// \u0080 to \u009f for the C1 control characters. Valid UTF-8 otherwise
// passes as it is, so the result is printable, valid UTF-8.
std::string ShownText(std::string_view bytes);

// The same where the format has room for lines (a message to standard
// error, a quoted CSV field): newlines and tabs stay as they are.
std::string ShownLines(std::string_view bytes);

// A JSON string (quotes included) of the text as ShownLines shows it, its
// newlines and tabs in JSON's escapes: valid UTF-8 with the same escapes
// the table and the CSV show.
std::string JsonQuoted(std::string_view bytes);

}  // namespace mbrtu::host
