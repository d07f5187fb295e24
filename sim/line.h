// The line the simulator serves: a pseudo-terminal, or a TCP port that
// carries RTU frames unchanged. The server reads requests from and writes
// answers to `Fd()`; a line that takes new peers also has a `ListenFd()`.
#pragma once

#include <string>

namespace mbrtu::sim {

class Line {
public:
    virtual ~Line() = default;

    // What to print as the first line of output: the terminal's path, or
    // tcp:HOST:PORT of the bound address.
    virtual const std::string& Name() const = 0;

    // The descriptor requests come in on and answers go out on; -1 while
    // no master is connected.
    virtual int Fd() const = 0;

    // A descriptor that becomes readable when a new master is waiting to be
    // taken; -1 for a line that never changes its peer.
    virtual int ListenFd() const { return -1; }

    // Takes the waiting master, replacing the current one. `note` says who
    // came and whom it replaced. False when nobody could be taken.
    virtual bool TakeNewPeer(std::string& note)
    {
        (void)note;
        return false;
    }

    // The current master went away or is to be cut off. True when the line
    // goes on serving (it waits for the next master); false when the line
    // itself is lost.
    virtual bool DropPeer() { return false; }

    // Whether DropPeer leaves a line that can serve again.
    virtual bool CanDropPeer() const { return false; }

    // Bytes written that the master has not taken yet.
    virtual int PendingForReader() const = 0;
};

}  // namespace mbrtu::sim
