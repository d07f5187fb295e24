// The socket calls of a TCP line that differ between POSIX and Winsock; the
// line's connecting, transfers and closing are written once over them.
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
// Ends both directions and leaves the socket open, so its number stays ours.
void ShutDown(intptr_t socket);

// One send or recv on the non-blocking socket, without waiting: what the
// call returned, and the system's code in error when that is below 0.
long Send(intptr_t socket, const uint8_t* bytes, int length, int& error);
long Receive(intptr_t socket, uint8_t* bytes, int length, int& error);
// True for a code that says "not now": the call would have blocked or a
// signal interrupted it.
bool WouldBlock(int error);
// Waits until the socket can be read (or written), or has failed; false when
// the deadline passed or a stop was asked for first.
bool WaitReady(intptr_t socket, bool forWriting, Clock::time_point deadline);

// What one send or recv says of the connection.
enum class Transfer {
    Moved,    // bytes went, or came
    Again,    // none yet: wait until the socket is ready and call again
    Closed,   // a recv of nothing: the server closed its side
    Dropped,  // the call failed: the connection is gone, error says why
};
// The rule for both platforms; result and error as Send or Receive gave them.
Transfer TransferOf(long result, int error, bool receiving);

}  // namespace mbrtu::host::tcp
