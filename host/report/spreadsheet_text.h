// Text that a spreadsheet opening a CSV file would take for a formula.
#pragma once

#include <string>

namespace mbrtu::host {

// A text cell beginning with =, +, -, @ (or a tab or carriage return, which
// spreadsheets skip before looking) gets a leading apostrophe, so it opens
// as the text it is and nothing in it is evaluated. Numbers are not text
// cells and keep their sign.
std::string SpreadsheetSafe(const std::string& text);

}  // namespace mbrtu::host
