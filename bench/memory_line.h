// Host ports that answer at once, in memory: one answered by a model slave
// (counting the traffic), one that replays replies recorded from it, so
// that a timed exchange costs the port no more than a copy of the reply.
// Also a host device bound through PLC_Init to either port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bench/model_slave.h"
#include "mbrtu/abi.h"
#include "tests/support/port_adapter.h"

namespace mbrtu::bench {

// The replies of one call, in the order the port gave them.
struct ReplayScript {
    static constexpr std::size_t MaxReplies = 4;
    std::array<Frame, MaxReplies> replies{};
    std::array<std::size_t, MaxReplies> lengths{};
    std::size_t count = 0;
    bool overflowed = false;
};

class ModelLine {
public:
    explicit ModelLine(ModelSlave& slave) : slave_(slave) {}
    PlcPort* port() { return adapter_.port(); }
    // Every reply given from now on is also kept in `script`; null stops that.
    void RecordInto(ReplayScript* script) { recording_ = script; }

    // The port operations, through the adapter.
    int32_t Prepare(int32_t) { return 0; }
    int32_t Bracket(int32_t) { return 0; }
    int32_t Send(void* sendBlock, const uint8_t* frame, int32_t length);
    int32_t Receive(int32_t zero, uint8_t* buffer, int32_t expected);

private:
    ModelSlave& slave_;
    Frame reply_{};
    std::size_t replyLength_ = 0;
    ReplayScript* recording_ = nullptr;
    test::PortAdapter<ModelLine> adapter_{*this};
};

class ReplayLine {
public:
    explicit ReplayLine(const ReplayScript& script) : script_(script) {}
    PlcPort* port() { return adapter_.port(); }

    int32_t Prepare(int32_t) { return 0; }
    int32_t Bracket(int32_t) { return 0; }
    int32_t Send(void*, const uint8_t*, int32_t length) { return length; }
    int32_t Receive(int32_t zero, uint8_t* buffer, int32_t expected);

private:
    const ReplayScript& script_;
    std::size_t next_ = 0;
    test::PortAdapter<ReplayLine> adapter_{*this};
};

// A generic Modbus device as the host sets it up, bound through PLC_Init.
class BoundDevice {
public:
    explicit BoundDevice(PlcPort* port);
    ~BoundDevice();
    BoundDevice(const BoundDevice&) = delete;
    bool bound() const { return bound_; }
    // Slot 3.
    int32_t ReadWrite(RegAddress address, int32_t direction, uint16_t* elements, int32_t count)
    {
        return device_.ops.readWrite(&device_, MbrtuPackAddress(address), direction, elements, count, 0);
    }

private:
    PlcDevice device_{};
    bool bound_ = false;
};

constexpr RegAddress Address(char area, uint8_t kind, uint32_t offset, uint8_t bit = NoBit, uint8_t station = 1)
{
    return RegAddress{station, static_cast<uint8_t>(area), kind, bit, offset};
}

}  // namespace mbrtu::bench
