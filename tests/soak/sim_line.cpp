/*
 * Runs the simulator as a child process, opens a host session on the terminal path it gives, and
 * turns each device call into a CallRecord. Read and Write translate the reference, mark the
 * session's exchange record, make the call, and let Record collect what was added after the mark.
 * Reads, writes and bit queries all dereference session_, so Ready() must be true first.
 */
#include "sim_line.h"

#include <exception>

#include "host/base/reference.h"

namespace mbrtu::soak {

SimLine::SimLine(const LineSetup& setup)
{
    std::vector<std::string> args = setup.simArgs;
    args.push_back("--seconds");
    args.push_back(std::to_string(setup.simSeconds));
    if (!sim_.Start(args)) {
        problem_ = "mbrtu-sim did not start";
        // session_ stays null here, which is what makes Ready() false.
        return;
    }
    host::SessionSettings options;
    options.port = sim_.Path();
    options.driver = MBRTU_DRIVER_LIBRARY;
    options.model = setup.model;
    options.retries = setup.retries;
    options.line.timeoutMs = setup.timeoutMs;
    try {
        session_ = std::make_unique<host::Session>(options, host::Session::Line::Open);
        session_->RecordEveryFrame();
    } catch (const std::exception& e) {
        problem_ = std::string("host session: ") + e.what();
    }
}

SimLine::~SimLine()
{
    session_.reset();  // the device is closed and the line released before the simulator stops
    (void)sim_.Stop();
}

RegAddress SimLine::Translate(const Access& access) { return session_->Translate(host::ParseReference(access.Reference())); }

// ok is the driver's own result, not worked out from the attempts: a time-out followed by a good
// retry gives true with {Silent, Good}.
CallRecord SimLine::Record(bool ok, std::size_t mark)
{
    CallRecord r;
    r.ok = ok;
    for (const host::Exchange& e : record().ExchangesSince(mark)) {
        // A frame that could not be sent in full has no reply to classify.
        r.attempts.push_back(e.answered ? e.outcome : host::ExchangeOutcome::Silent);
    }
    return r;
}

CallRecord SimLine::Read(const Access& access, std::vector<uint16_t>& elements)
{
    const RegAddress address = Translate(access);
    // Marked just before the call, so earlier exchanges stay out of this call's attempts.
    const std::size_t mark = record().Mark();
    const bool ok = session_->device().Read(address, elements);
    return Record(ok, mark);
}

// A false result does not prove the station unchanged: the request may have been carried out and
// only its reply lost.
CallRecord SimLine::Write(const Access& access, const std::vector<uint16_t>& elements)
{
    const RegAddress address = Translate(access);
    const std::size_t mark = record().Mark();
    const bool ok = session_->device().Write(address, elements);
    return Record(ok, mark);
}

std::optional<bool> SimLine::StationBit(uint8_t station)
{
    // If the mark moves during the call, the bit is discarded and nullopt returned, so a caller
    // comparing with true or false sees a mismatch.
    const std::size_t mark = record().Mark();
    const auto bit = session_->device().StationFailed(station);
    // A "Lamp" read is served from the device object, never from the line.
    if (record().Mark() != mark) return std::nullopt;
    return bit;
}

const char* ClassName(host::ExchangeOutcome c) { return host::RowOf(c).name; }

}  // namespace mbrtu::soak
