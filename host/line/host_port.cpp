// The port operations, called by the driver with the host's PlcPort.
#include "host/line/host_port.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "modbus/crc.h"

namespace mbrtu::host {
namespace {

static_assert(std::is_standard_layout_v<HostPort>);
static_assert(offsetof(HostPort, abi) == 0);

HostPort& Host(PlcPort* port) { return *reinterpret_cast<HostPort*>(port); }

// No exception may pass into the driver's frames: every operation catches.

int32_t MBRTU_CALL Prepare(PlcPort* port, int32_t /*zero*/)
{
    try {
        HostPort& host = Host(port);
        // A reply that came too late for an earlier attempt must not pass for
        // the answer to the next request: after a failed attempt, wait until
        // the line has been quiet before sending again, and once more after
        // the first good reply (a late answer and the retry's may both come).
        if (host.line != nullptr) {
            if (host.suspect) {
                host.trace->Discarded(host.line->DiscardUntilQuiet(host.quietMs));
                if (host.lastGood) host.suspect = false;
            } else {
                host.trace->Discarded(host.line->DiscardPending());
            }
        }
    } catch (...) {
    }
    return 1;
}

int32_t MBRTU_CALL Bracket(PlcPort* port, int32_t open)
{
    HostPort& host = Host(port);
    host.openBatches += open ? 1 : -1;
    if (open && host.trace != nullptr) host.trace->BeginAccess();
    // A TCP line reopens a lost connection here, with a new handle.
    if (open && host.line != nullptr) {
        try {
            host.line->BeginAccess();
        } catch (...) {
        }
        host.abi.commHandle = host.line->Handle();
    }
    return 1;
}

int32_t MBRTU_CALL Send(PlcPort* port, void* /*sendBlock*/, const uint8_t* frame, int32_t length)
{
    try {
        HostPort& host = Host(port);
        const int sent = host.line != nullptr && length > 0 ? host.line->Send(frame, length) : 0;
        host.trace->Sent(frame, length, sent, host.line != nullptr ? host.line->Fault() : std::string());
        return sent;
    } catch (...) {
        return 0;
    }
}

// Station, function | 0x80, code and CRC: a station's refusal, shorter than any reply asked for.
constexpr int ExceptionReplyBytes = 5;

bool IsException(const uint8_t* bytes)
{
    return (bytes[1] & 0x80) != 0 && CrcMatches(std::span<const uint8_t>(bytes, ExceptionReplyBytes), 3);
}

// The expected number of bytes, or a complete exception reply: waiting out the
// time-out for bytes that will never come only stalls the line.
int ReceiveReply(Line& line, uint8_t* buffer, int expected)
{
    if (expected <= ExceptionReplyBytes) return line.Receive(buffer, expected);
    const auto deadline = line.Deadline();
    const int head = line.Receive(buffer, ExceptionReplyBytes, deadline);
    if (head < ExceptionReplyBytes || IsException(buffer)) return head;
    return head + line.Receive(buffer + head, expected - head, deadline);
}

int32_t MBRTU_CALL Receive(PlcPort* port, int32_t /*zero*/, uint8_t* buffer, int32_t expected)
{
    try {
        HostPort& host = Host(port);
        const int received = host.line != nullptr && expected > 0 ? ReceiveReply(*host.line, buffer, expected) : 0;
        host.trace->Received(buffer, received, expected);
        host.lastGood = host.trace->LastGood();
        if (!host.lastGood) host.suspect = true;
        return received;
    } catch (...) {
        return 0;
    }
}

}  // namespace

void SetUpPort(HostPort& port, Line* line, Trace* trace, uint32_t baud, int replyTimeoutMs)
{
    // After a failed attempt the line must stay quiet as long as a reply may
    // take (a slave answering that late would otherwise answer the next
    // request), and at least 20 ms and three and a half characters of 11 bits.
    constexpr int MinimumQuietMs = 20;
    const int characters = static_cast<int>(38500 / (baud ? baud : 1)) + 1;
    port.quietMs = std::max({characters, MinimumQuietMs, replyTimeoutMs});
    std::memset(&port.abi, 0, sizeof port.abi);
    port.line = line;
    port.trace = trace;
    // Without a line the handle is invalid on both sides (-1, INVALID_HANDLE_VALUE).
    port.abi.commHandle = line != nullptr ? line->Handle() : reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(-1));
    port.abi.PortPrepare = Prepare;
    port.abi.PortBracket = Bracket;
    port.abi.PortReceive = Receive;
    port.abi.PortSend = Send;
}

}  // namespace mbrtu::host
