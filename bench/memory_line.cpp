#include "bench/memory_line.h"

#include <algorithm>
#include <cstring>

namespace mbrtu::bench {
namespace {

constexpr char16_t GenericModel[] = u"ModBus RTU Slave";

}  // namespace

ModelLine::ModelLine(ModelSlave& slave) : slave_(slave)
{
    record_.port.PortPrepare = &OnPrepare;
    record_.port.PortBracket = &OnBracket;
    record_.port.PortReceive = &OnReceive;
    record_.port.PortSend = &OnSend;
    record_.owner = this;
}

int32_t MBRTU_CALL ModelLine::OnSend(PlcPort* p, void*, const uint8_t* frame, int32_t length)
{
    ModelLine& line = *static_cast<ModelLine*>(reinterpret_cast<PortRecord*>(p)->owner);
    line.replyLength_ = line.slave_.Answer(std::span<const uint8_t>(frame, static_cast<std::size_t>(length)), line.reply_);
    if (ReplayScript* s = line.recording_) {
        if (s->count < ReplayScript::MaxReplies) {
            s->replies[s->count] = line.reply_;
            s->lengths[s->count] = line.replyLength_;
            ++s->count;
        } else {
            s->overflowed = true;
        }
    }
    return length;
}

int32_t MBRTU_CALL ModelLine::OnReceive(PlcPort* p, int32_t, uint8_t* buffer, int32_t expected)
{
    ModelLine& line = *static_cast<ModelLine*>(reinterpret_cast<PortRecord*>(p)->owner);
    const std::size_t n = std::min(line.replyLength_, static_cast<std::size_t>(std::max(expected, 0)));
    std::memcpy(buffer, line.reply_.data(), n);
    line.replyLength_ = 0;
    return static_cast<int32_t>(n);
}

ReplayLine::ReplayLine(const ReplayScript& script) : script_(script)
{
    record_.port.PortPrepare = &OnPrepare;
    record_.port.PortBracket = &OnBracket;
    record_.port.PortReceive = &OnReceive;
    record_.port.PortSend = &OnSend;
    record_.owner = this;
}

int32_t MBRTU_CALL ReplayLine::OnSend(PlcPort*, void*, const uint8_t*, int32_t length) { return length; }

int32_t MBRTU_CALL ReplayLine::OnReceive(PlcPort* p, int32_t, uint8_t* buffer, int32_t expected)
{
    ReplayLine& line = *static_cast<ReplayLine*>(reinterpret_cast<PortRecord*>(p)->owner);
    if (line.script_.count == 0) return 0;
    const std::size_t i = line.next_;
    line.next_ = (i + 1 == line.script_.count) ? 0 : i + 1;
    const std::size_t n = std::min(line.script_.lengths[i], static_cast<std::size_t>(std::max(expected, 0)));
    std::memcpy(buffer, line.script_.replies[i].data(), n);
    return static_cast<int32_t>(n);
}

BoundDevice::BoundDevice(PlcPort* port)
{
    std::memcpy(device_.modelName, GenericModel, sizeof GenericModel);
    device_.defaultStation = 1;
    device_.port = port;
    device_.retryLimit = 3;
    device_.opTableSize = sizeof(DriverTableImage);
    bound_ = PLC_Init(&device_, 0) == 1 && device_.ops.readWrite != nullptr;
}

BoundDevice::~BoundDevice()
{
    if (device_.isOpen && device_.ops.close != nullptr) (void)device_.ops.close(&device_, 0);
}

}  // namespace mbrtu::bench
