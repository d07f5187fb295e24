// The terminal a command writes to: whether there is one, and a view of
// lines redrawn in place on it.
#pragma once

#include <cstdio>
#include <string>

namespace mbrtu::host {

bool IsTerminal(std::FILE* stream);

// Lines redrawn in place on standard output: the cursor goes back up over the
// last drawing and each line is cleared as it is written again.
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
