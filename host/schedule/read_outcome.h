// How one read of a round ended, and the line a round reads through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/binding/failure.h"
#include "host/binding/station_presence.h"

namespace mbrtu::host {

struct ReadOutcome {
    enum class End { Ok, Failed, Stopped };
    End end = End::Ok;
    FailureKind kind = ExchangeOutcome::Good;  // Failed: how
    Presence presence = Presence::Answered;    // what the read showed of its station
    bool sent = true;                          // a frame went out: a read that sent none is no probe
    uint8_t exceptionCode = 0;                 // an exception: its code
    // The failure in words, for the outputs; the schedule reads none of it.
    std::string failure;    // its class as the rows show it ("silent", "exception 02", "stopped")
    std::string message;    // the whole message
    std::string cause;      // what that usually means
    bool portGone = false;  // the port was gone after the read
};

// How a read ended, from its failure kind (Good: it succeeded), whether a
// frame went out, and the most any of its exchanges showed of the station (a
// good request of a read cut into several shows it, whatever ended it). A
// read that sent nothing shows nothing, even when it succeeded (a station's
// bit the driver keeps itself); nor does one a stop cut off. Otherwise its
// kind says (PresenceOf). The words are left empty.
ReadOutcome OutcomeOf(FailureKind kind, bool sent, Presence exchangesShowed);

// The cause a failed read is shown with, in check's lines, its rows and the
// report page alike: a read that drew no answer while its station answered
// others this round says the register may not exist on the device, rather
// than sending someone to the wiring; any other keeps its own cause line.
std::string CauseShown(const ReadOutcome& read, unsigned station, bool stationAnswered);

// The line a schedule reads through: the session in a command, a script in a test.
class RoundReader {
public:
    virtual ~RoundReader() = default;
    // A round starts.
    virtual void BeginRound() {}
    // Reads the item, each exchange given at most `attempts` attempts.
    virtual ReadOutcome Read(std::size_t item, int attempts) = 0;
    // The item is not asked this round: its station was silent.
    virtual void Skipped(std::size_t item) { (void)item; }
    // A stop was asked for: the round ends before its next item.
    virtual bool StopRequested() const = 0;
};

}  // namespace mbrtu::host
