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
    // The console's own cursor calls, not control sequences: a console that
    // takes the terminal mode may still print the sequences as text.
    DWORD mode = 0;
    usable_ = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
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

#if defined(_WIN32)
void LiveView::Draw(const std::string& text)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    std::fflush(stdout);
    // Back to the first line of the last drawing, wherever scrolling has left it.
    if (lines_ > 0 && GetConsoleScreenBufferInfo(out, &info)) {
        const int top = std::max(0, static_cast<int>(info.dwCursorPosition.Y) - lines_);
        SetConsoleCursorPosition(out, COORD{0, static_cast<SHORT>(top)});
    }
    const std::size_t width = Width() - 1;
    std::string block;
    int drawn = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = FitToWidth(text.substr(start, end == std::string::npos ? end : end - start), width);
        // Spaces to the edge clear what the last drawing left on the line.
        block += line + std::string(width - line.size(), ' ') + "\n";
        ++drawn;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (; drawn < lines_; ++drawn) block += std::string(width, ' ') + "\n";
    lines_ = drawn;
    std::fputs(block.c_str(), stdout);
    std::fflush(stdout);
}
#else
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
#endif

}  // namespace mbrtu::host
