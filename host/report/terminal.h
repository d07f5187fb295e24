// The terminal a command writes to: whether there is one, and a view of
// lines redrawn in place on it.
#pragma once

#include <cstdio>
#include <string>

namespace mbrtu::host {

bool IsTerminal(std::FILE* stream);

// A line cut to fit `width` columns, its last column then a mark that it was
// cut (CutMark), so a value or a column that goes on is never shown as ended.
inline constexpr char CutMark = '>';
std::string FitToWidth(const std::string& line, std::size_t width);

// Lines redrawn in place on standard output: the cursor goes back up over the
// last drawing and each line is cleared as it is written again.
// One line of progress on a terminal, written over itself: a shorter line
// blanks what is left of the longer one before it.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* stream) : stream_(stream) {}
    void Show(const std::string& text);
    // Blanks the line and leaves the cursor at its start, for what follows.
    void Clear();

private:
    std::FILE* stream_;
    std::size_t shown_ = 0;
};

class LiveView {
public:
    LiveView();
    // False where the console takes no control sequences.
    bool usable() const { return usable_; }
    void Draw(const std::string& text);

private:
    bool usable_ = false;
    int lines_ = 0;
};

}  // namespace mbrtu::host
