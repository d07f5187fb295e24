/*
 * Plays the serial line for the driver and logs each operation in the shared event log. A send
 * picks the reply for that attempt, from the script first, then the responder, else silence; the
 * next receive delivers it and uses it up. A send must therefore come before its receive.
 */
#include "tests/support/scripted_port.h"

#include <algorithm>
#include <cstring>

#include "tests/support/model_slave.h"
#include "tests/support/reference_crc.h"

namespace mbrtu::test {

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    const uint16_t crc = ReferenceCrc16(frame);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

ScriptedPort::ScriptedPort() { port()->commHandle = reinterpret_cast<PlcCommHandle>(uintptr_t{0x5A5A}); }

void ScriptedPort::Script(std::vector<Reply> replies) { script_.assign(replies.begin(), replies.end()); }

std::vector<std::vector<uint8_t>> ScriptedPort::Sent() const
{
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& e : TheLog())
        if (e.type == Event::Send) frames.push_back(e.bytes);
    return frames;
}

int32_t ScriptedPort::Prepare(int32_t zero)
{
    TheLog().push_back({Event::Prepare, {}, zero});
    return 1;
}

int32_t ScriptedPort::Bracket(int32_t open)
{
    TheLog().push_back({open ? Event::BracketOpen : Event::BracketClose, {}, open});
    return 1;
}

int32_t ScriptedPort::Send(void* sendBlock, const uint8_t* frame, int32_t length)
{
    sendBlocks.push_back(sendBlock);
    // A negative length gives an empty frame rather than a reversed range.
    lastRequest_.assign(frame, frame + std::max(length, 0));
    TheLog().push_back({Event::Send, lastRequest_, length});
    if (!script_.empty()) {
        current_ = std::move(script_.front());
        script_.pop_front();
    } else if (responder_) {
        current_ = responder_(lastRequest_);
    } else {
        current_ = Reply::Silence();
    }
    return current_->sendResult.value_or(length);
}

int32_t ScriptedPort::Receive(int32_t /*zero*/, uint8_t* buffer, int32_t expected)
{
    // Copied before anything is delivered, so tests see what the driver left in its buffer;
    // `expected` bytes must be readable there.
    receiveBuffers.emplace_back(buffer, buffer + std::max(expected, 0));
    Reply reply = current_.value_or(Reply::Silence());
    // A second receive without a new send gets silence.
    current_.reset();
    // An empty reply gets no CRC, or silence would arrive as two bytes.
    std::vector<uint8_t> bytes = reply.withCrc && !reply.bytes.empty() ? WithCrc(reply.bytes) : reply.bytes;
    // Never more than asked for: a 7-byte reply to a receive of 5 delivers 5, and the log shows
    // those 5.
    const std::size_t delivered = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(expected, 0)));
    if (delivered > 0) std::memcpy(buffer, bytes.data(), delivered);
    bytes.resize(delivered);
    TheLog().push_back({Event::Receive, bytes, expected});
    return reply.reportedCount.value_or(static_cast<int32_t>(delivered));
}

}  // namespace mbrtu::test

namespace mbrtu::test {

Reply AnswerFrom(ModelSlave& slave, std::span<const uint8_t> request)
{
    Frame reply;
    const std::size_t n = slave.Answer(request, reply);
    // Only the first `n` bytes were written by the slave; the rest of `reply` is uninitialised.
    return Reply::Raw(std::vector<uint8_t>(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n)));
}

// Defined here, beside the port, so that the slave itself needs no scripted port.
void ModelSlave::AttachTo(ScriptedPort& port)
{
    // The port keeps a pointer to this slave, so the slave must outlive the port's use of the
    // responder.
    port.SetResponder([this](std::span<const uint8_t> frame) { return AnswerFrom(*this, frame); });
}

}  // namespace mbrtu::test
