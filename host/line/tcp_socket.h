// The socket calls of a TCP line that differ between POSIX and Winsock; the
// line's connecting and closing are written once over them.
#pragma once

#include <cstdint>
#include <string>

#include "host/line/line.h"

struct addrinfo;

namespace mbrtu::host::tcp {

// No socket: -1 on POSIX, and INVALID_SOCKET (all bits set) on Windows.
inline constexpr intptr_t NoSocket = -1;

// Makes sockets usable (Winsock, once); throws HostError (Setup) when it cannot.
void StartSockets();
// One non-blocking connect to one address, waited for until the deadline:
// the connected socket, or NoSocket with the system's error code.
intptr_t ConnectOne(const addrinfo& address, Clock::time_point deadline, int& error);
// True for the code of a connect that ran out of time.
bool TimedOut(int error);
std::string ErrorText(int error);
// Why a name could not be resolved, from getaddrinfo's code.
std::string ResolveErrorText(int code);
void CloseSocket(intptr_t socket);

}  // namespace mbrtu::host::tcp
