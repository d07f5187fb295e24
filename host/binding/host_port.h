// The port object the driver talks through, with its four operations.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "host/line/line.h"
#include "host/line/exchange_record.h"
#include "mbrtu/abi.h"
#include "modbus/protocol.h"

namespace mbrtu::host {

// A reply that may still arrive for a station's failed attempt: until when,
// and a fingerprint of the request it would answer.
struct LateReply {
    std::chrono::steady_clock::time_point until{};
    uint64_t request = 0;
};

// A full-length reply the record has not been told of yet. The port cannot
// see whether the driver took it; the driver's next step shows it: a send of
// the same frame again is its retry (the reply was not taken), a send of
// another frame or the access ending well means it was, the access failing
// means it was not. Only then does the exchange reach the record, so a good
// exchange costs the record a count and nothing more. What was settled last
// says whether the line was left as a good reply leaves it.
class UnsettledReply {
public:
    // Keeps a full-length reply to the request; the one kept before must be settled.
    void Keep(const uint8_t* request, int requestLength, const uint8_t* reply, int replyLength);
    // Before the driver sends frame: settles what is kept by whether frame
    // repeats its request. Both return whether a kept reply was settled.
    bool BeforeSend(ExchangeRecord& record, const uint8_t* frame, int length);
    // As the access ends, with its result.
    bool AtEnd(ExchangeRecord& record, bool ok);
    // An attempt whose frame or reply fell short: the line holds who knows what.
    void AttemptFailed() { lastTaken_ = false; }
    void Forget() { kept_ = lastTaken_ = false; }
    // The last exchange was a full reply the driver took: nothing it left can
    // wait on the line, and the next request needs no drain before it.
    bool LeftLineClean() const { return lastTaken_ && !kept_; }

private:
    void Settle(ExchangeRecord& record, bool taken);

    std::array<uint8_t, SaveAreaBytes> request_{};
    int requestLength_ = 0;
    std::array<uint8_t, SaveAreaBytes> reply_{};
    int replyLength_ = 0;
    bool kept_ = false;
    bool lastTaken_ = false;
};

struct HostPort {
    PlcPort abi;           // first: the driver hands this address back to the operations
    Line* line = nullptr;  // null: no line, every send fails (translation only)
    ExchangeRecord* record = nullptr;
    bool recordEveryFrame = false;  // a trace shows it: every frame goes to the record as it passes
    int openBatches = 0;
    std::chrono::milliseconds replyTimeout{0};
    // How long after a failed attempt's time-out its reply may still come.
    std::chrono::milliseconds lateWindow{0};
    std::array<LateReply, 256> late{};  // by station

    // The request in flight.
    std::array<uint8_t, SaveAreaBytes> request{};
    int requestLength = 0;
    UnsettledReply unsettled;
    // The line's frame count when the last exchange left it clean: a frame
    // of the host's own sent since then may have left anything there.
    uint64_t cleanAtFrame = 0;
};

// Fills the port's operations and handle for the given line and exchange
// record, with the line's own timing.
void SetUpPort(HostPort& port, Line* line, ExchangeRecord* record, bool recordEveryFrame);

// Called after every access through slot 3 with its result: a full-length
// reply still kept goes to the record, as a failure when the access failed.
void SettleAccess(HostPort& port, bool ok);

}  // namespace mbrtu::host
