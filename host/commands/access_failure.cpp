/*
 * Words a failed access and ends the command with it or hands the text back. Everything rests on
 * FailureMessage: ReadOrFail and WriteOrFail pass a failure to FailAccess, which throws, while
 * TryRead and TryWrite return the message so that the caller can go on.
 */
#include "host/commands/access_failure.h"

#include <cstdio>

#include "host/base/errors.h"
#include "host/report/output.h"

namespace mbrtu::host {

std::string FailureMessage(const Failure& f, CauseAt causeAt, bool traced)
{
    const std::string message = std::string(AccessModeName(f.mode)) + " of " + f.reference + " failed: ";
    // Set when reopening failed before the access: no frame went out, so there is no cause or
    // attempt to report.
    if (f.stillGone) return message + "port " + f.port + " is still gone (tried to open it again)";
    // What the line showed first, for a failure with failed attempts to count.
    if (f.attempts.empty()) {
        std::string text = message + CauseLine(f);
        // A count of 0 is still worth telling; -1 stands for a read or a write whose progress
        // cannot be told.
        if (f.kind == AccessFault::Stopped && f.elementsDone >= 0) {
            text += "; " + std::to_string(f.elementsDone) + " of " + std::to_string(f.elements) +
                    " elements were written before the request the stop cut off";
        }
        return text;
    }
    // The counts cover the exchanges of the whole access, not just its last request: 2 good and 1
    // failed reads "after 2 good and 1 failed attempt".
    std::string text = message + "station " + std::to_string(f.station) + " did not deliver after " +
                       std::to_string(f.tally.good) + " good and " + std::to_string(f.tally.failed) + " failed attempt" +
                       (f.tally.failed == 1 ? "" : "s") + "; the trace saw: " + f.attempts;
    if (f.elementsDone >= 0) {
        text += "; " + std::to_string(f.elementsDone) + " of " + std::to_string(f.elements) +
                " elements were written before the failing request";
    }
    // The outer test asks whether the bit was obtained, the inner one what it held, so a bit of 0
    // is shown too.
    if (f.statusBit) {
        text += "; station status bit (W:Lamp:0@" + std::to_string(f.station) + ") = " + (*f.statusBit ? "1" : "0");
    }
    if (!f.lineFault.empty()) text += "; " + f.lineFault;
    text += std::string(causeAt == CauseAt::OwnLine ? "\n  " : "; ") + "cause: " + CauseLine(f);
    if (!traced) text += " (--trace shows every frame)";
    return text;
}

void FailAccess(const Failure& f, const SessionSettings& options)
{
    const std::string message = FailureMessage(f, CauseAt::OwnLine, options.trace);
    // The record goes to stdout before the throw, which carries the same message and the exit
    // status for the failure's kind.
    if (options.format == OutputFormat::Json) {
        std::vector<std::pair<std::string, Cell>> fields{
            {"error", Cell{message}}, {"kind", Cell{FailureKindName(f.kind)}}, {"cause", Cell{CauseLine(f)}}};
        // A negative code or count means there is none, and its key is left out.
        if (f.exceptionCode >= 0) fields.push_back({"exception_code", Cell{std::to_string(f.exceptionCode), true}});
        if (f.elementsDone >= 0) fields.push_back({"elements_written", Cell{std::to_string(f.elementsDone), true}});
        PrintRecord(stdout, OutputFormat::Json, fields);
    }
    throw HostError(FailureExitStatus(f.kind), message);
}

void ReadOrFail(Session& session, const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements)
{
    // Returns only after a successful read, so callers may use the elements without a check.
    if (const auto failure = session.Read(reference, address, elements)) FailAccess(*failure, session.options());
}

void WriteOrFail(Session& session, const Reference& reference, const RegAddress& address, const std::vector<uint16_t>& elements)
{
    if (const auto failure = session.Write(reference, address, elements)) FailAccess(*failure, session.options());
}

std::optional<std::string> TryRead(Session& session, const Reference& reference, const RegAddress& address,
                                   std::vector<uint16_t>& elements)
{
    const auto failure = session.Read(reference, address, elements);
    // The result is inverted against a success flag: nothing means the read worked, a string is
    // the failure.
    if (!failure) return std::nullopt;
    return FailureMessage(*failure, CauseAt::SameLine, session.options().trace);
}

std::optional<std::string> TryWrite(Session& session, const Reference& reference, const RegAddress& address,
                                    const std::vector<uint16_t>& elements)
{
    const auto failure = session.Write(reference, address, elements);
    if (!failure) return std::nullopt;
    return FailureMessage(*failure, CauseAt::SameLine, session.options().trace);
}

}  // namespace mbrtu::host
