// The host's failures, each with the exit status a script can act on.
#pragma once

#include <stdexcept>
#include <string>

namespace mbrtu::host {

enum class ExitStatus {
    Ok = 0,
    ExchangeFailed = 1,  // the line or a station did not deliver
    BadInput = 2,        // a command, option, value or reference that cannot be used
    Setup = 3,           // no port, no driver, no simulator: nothing was exchanged
    OutputFailed = 4,    // the results or the trace could not be written (a full disk, a closed pipe)
    Stopped = 130,       // stopped by a signal, as a shell reports SIGINT
};

class HostError : public std::runtime_error {
public:
    HostError(ExitStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

private:
    ExitStatus status_;
};

[[noreturn]] inline void FailBadInput(const std::string& message) { throw HostError(ExitStatus::BadInput, message); }
[[noreturn]] inline void FailSetup(const std::string& message) { throw HostError(ExitStatus::Setup, message); }
[[noreturn]] inline void FailExchange(const std::string& message) { throw HostError(ExitStatus::ExchangeFailed, message); }

}  // namespace mbrtu::host
