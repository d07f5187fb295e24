#include "host/report/terminal.h"

#include <algorithm>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace mbrtu::host {
namespace {

// Columns of the terminal; a line that wrapped would throw the count of
// lines to go back up over off, so lines are cut to fit.
std::size_t Width()
{
    constexpr std::size_t Fallback = 80;
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return Fallback;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (ioctl(fileno(stdout), TIOCGWINSZ, &size) != 0) return Fallback;
    const int columns = size.ws_col;
#endif
    return columns > 1 ? static_cast<std::size_t>(columns) : Fallback;
}

}  // namespace

bool IsTerminal(std::FILE* stream)
{
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

LiveView::LiveView()
{
#if defined(_WIN32)
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // A console that accepts the mode but does not keep it (some emulations)
    // would print the control sequences as text: then the view is not used.
    usable_ = GetConsoleMode(out, &mode) && SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
              GetConsoleMode(out, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    usable_ = true;
#endif
}

std::string FitToWidth(const std::string& line, std::size_t width)
{
    if (line.size() <= width || width == 0) return line;
    return line.substr(0, width - 1) + CutMark;
}

void ProgressLine::Show(const std::string& text)
{
    const std::string blank(shown_ > text.size() ? shown_ - text.size() : 0, ' ');
    std::fprintf(stream_, "\r%s%s", text.c_str(), blank.c_str());
    std::fflush(stream_);
    shown_ = text.size();
}

void ProgressLine::Clear()
{
    if (shown_ == 0) return;
    std::fprintf(stream_, "\r%s\r", std::string(shown_, ' ').c_str());
    std::fflush(stream_);
    shown_ = 0;
}

void LiveView::Draw(const std::string& text)
{
    std::string out;
    if (lines_ > 0) out += "\033[" + std::to_string(lines_) + "A";
    lines_ = 0;
    const std::size_t width = Width() - 1;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out += "\r\033[K" + FitToWidth(text.substr(start, end == std::string::npos ? end : end - start), width) + "\n";
        ++lines_;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace mbrtu::host
