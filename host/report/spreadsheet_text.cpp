/*
 * Puts an apostrophe before text whose first character is in a short list; other text, empty
 * included, passes unchanged.
 */
#include "host/report/spreadsheet_text.h"

namespace mbrtu::host {

std::string SpreadsheetSafe(const std::string& text)
{
    constexpr const char* FormulaStarts = "=+-@\t\r";
    if (text.empty() || std::string(FormulaStarts).find(text.front()) == std::string::npos) return text;
    return "'" + text;
}

}  // namespace mbrtu::host
