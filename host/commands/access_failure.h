// A failed access in words: the message a command prints or throws, and the
// JSON record of it that --format json adds on standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/binding/failure.h"
#include "host/binding/session.h"
#include "host/binding/session_settings.h"

namespace mbrtu::host {

// Where the cause goes: on a line of its own under a command's one message,
// or on the same line where each round prints one (poll, scan).
enum class CauseAt { OwnLine, SameLine };

// "read of W:4:0 failed: ...", with what the record saw, the cause and a
// hint at --trace when the run shows no frames.
std::string FailureMessage(const Failure& failure, CauseAt causeAt, bool traced);

// Throws the failure as HostError with its kind's exit status; with --format
// json it is printed to stdout as a record first.
[[noreturn]] void FailAccess(const Failure& failure, const SessionSettings& settings);

// The session's accesses for a command that stops at the first failure: a
// failure is thrown (FailAccess), worded by the session's settings.
void ReadOrFail(Session& session, const Reference& reference, const RegAddress& address, std::vector<uint16_t>& elements);
void WriteOrFail(Session& session, const Reference& reference, const RegAddress& address,
                 const std::vector<uint16_t>& elements);

// The same for a command that goes on: the failure's message (cause on the
// same line), nothing when the access succeeded.
std::optional<std::string> TryRead(Session& session, const Reference& reference, const RegAddress& address,
                                   std::vector<uint16_t>& elements);
std::optional<std::string> TryWrite(Session& session, const Reference& reference, const RegAddress& address,
                                    const std::vector<uint16_t>& elements);

}  // namespace mbrtu::host
