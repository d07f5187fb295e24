// The recording port's operations: every send is taken in full, every receive times out.
#include "host/line/recording_port.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace mbrtu::host {
namespace {

static_assert(std::is_standard_layout_v<RecordingPort>);
static_assert(offsetof(RecordingPort, abi) == 0);

RecordingPort& Recorder(PlcPort* port) { return *reinterpret_cast<RecordingPort*>(port); }

int32_t MBRTU_CALL Prepare(PlcPort* /*port*/, int32_t /*zero*/) { return 1; }

int32_t MBRTU_CALL Bracket(PlcPort* /*port*/, int32_t /*open*/) { return 1; }

// No exception may pass into the driver's frames.
int32_t MBRTU_CALL Send(PlcPort* port, void* /*sendBlock*/, const uint8_t* frame, int32_t length)
{
    try {
        if (length <= 0) return 0;
        Recorder(port).frames.emplace_back(frame, frame + length);
        return length;
    } catch (...) {
        return 0;
    }
}

int32_t MBRTU_CALL Receive(PlcPort* /*port*/, int32_t /*zero*/, uint8_t* /*buffer*/, int32_t /*expected*/) { return 0; }

}  // namespace

void SetUpRecordingPort(RecordingPort& port)
{
    std::memset(&port.abi, 0, sizeof port.abi);
    port.frames.clear();
    port.abi.commHandle = reinterpret_cast<PlcCommHandle>(static_cast<intptr_t>(-1));
    port.abi.PortPrepare = Prepare;
    port.abi.PortBracket = Bracket;
    port.abi.PortReceive = Receive;
    port.abi.PortSend = Send;
}

}  // namespace mbrtu::host
