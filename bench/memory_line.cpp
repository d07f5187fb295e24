/*
 * Serves the driver's port calls from memory and binds a device to such a port. A send to the
 * model line works out the reply at once and holds it for the next receive, while the replay line
 * ignores what is sent and hands out its recorded replies in turn.
 */
#include "bench/memory_line.h"

#include <algorithm>
#include <cstring>

namespace mbrtu::bench {
namespace {

constexpr char16_t GenericModel[] = u"ModBus RTU Slave";

}  // namespace

int32_t ModelLine::Send(void*, const uint8_t* frame, int32_t length)
{
    replyLength_ = slave_.Answer(std::span<const uint8_t>(frame, static_cast<std::size_t>(length)), reply_);
    if (ReplayScript* s = recording_) {
        if (s->count < ReplayScript::MaxReplies) {
            s->replies[s->count] = reply_;
            s->lengths[s->count] = replyLength_;
            ++s->count;
        } else {
            s->overflowed = true;
        }
    }
    return length;
}

int32_t ModelLine::Receive(int32_t, uint8_t* buffer, int32_t expected)
{
    const std::size_t n = std::min(replyLength_, static_cast<std::size_t>(std::max(expected, 0)));
    std::memcpy(buffer, reply_.data(), n);
    // A held reply is given once: a second receive without a send between gets 0 bytes.
    replyLength_ = 0;
    return static_cast<int32_t>(n);
}

int32_t ReplayLine::Receive(int32_t, uint8_t* buffer, int32_t expected)
{
    if (script_.count == 0) return 0;
    const std::size_t i = next_;
    // Wraps after the last reply: with two recorded, the turns go 0, 1, 0, so each repeated call
    // must make as many exchanges as the recorded one to stay in step.
    next_ = (i + 1 == script_.count) ? 0 : i + 1;
    const std::size_t n = std::min(script_.lengths[i], static_cast<std::size_t>(std::max(expected, 0)));
    std::memcpy(buffer, script_.replies[i].data(), n);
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
