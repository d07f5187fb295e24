// The simulator's pseudo-terminal pair: the simulator talks on the master
// end; a master program (the host, a test, Wine's COM port) opens the
// terminal at `Path()`.
#pragma once

#include <string>

#include "sim/line.h"

namespace mbrtu::sim {

class PtyPair final : public Line {
public:
    PtyPair() = default;
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() override;

    // Opens the pair, puts both ends in raw mode and discards anything
    // pending. On failure returns false with `error` saying what failed.
    bool Open(std::string& error);

    int Master() const { return master_; }
    const std::string& Path() const { return path_; }

    const std::string& Name() const override { return path_; }
    int Fd() const override { return master_; }
    // Bytes written to the master end that the terminal's user has not read yet.
    int PendingForReader() const override;

private:
    int master_ = -1;
    // Held open for the simulator's lifetime: with no program on the
    // terminal the master end would report a hang-up on every wait, and
    // programs may open and close the terminal in turn.
    int slave_ = -1;
    std::string path_;
};

// Makes `link` a symlink to `target`, replacing a symlink already there.
bool MakeLink(const std::string& link, const std::string& target, std::string& error);

// Removes `link` if it still points to `target`.
void RemoveLink(const std::string& link, const std::string& target);

}  // namespace mbrtu::sim
