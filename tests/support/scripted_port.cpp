#include "tests/support/scripted_port.h"

#include <algorithm>
#include <cstring>

#include "modbus/crc.h"

namespace mbrtu::test {

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    const uint16_t crc = ModbusCrc16(frame);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

ScriptedPort::ScriptedPort()
{
    record_.self = this;
    record_.port.commHandle = reinterpret_cast<PlcCommHandle>(uintptr_t{0x5A5A});
    record_.port.PortPrepare = OnPrepare;
    record_.port.PortBracket = OnBracket;
    record_.port.PortReceive = OnReceive;
    record_.port.PortSend = OnSend;
}

void ScriptedPort::Script(std::vector<Reply> replies)
{
    script_.assign(replies.begin(), replies.end());
}

std::vector<std::vector<uint8_t>> ScriptedPort::Sent() const
{
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& e : TheLog())
        if (e.type == Event::Send) frames.push_back(e.bytes);
    return frames;
}

ScriptedPort& ScriptedPort::From(PlcPort* p) { return *reinterpret_cast<Record*>(p)->self; }

int32_t MBRTU_CALL ScriptedPort::OnPrepare(PlcPort*, int32_t zero)
{
    TheLog().push_back({Event::Prepare, {}, zero});
    return 1;
}

int32_t MBRTU_CALL ScriptedPort::OnBracket(PlcPort*, int32_t open)
{
    TheLog().push_back({open ? Event::BracketOpen : Event::BracketClose, {}, open});
    return 1;
}

int32_t MBRTU_CALL ScriptedPort::OnSend(PlcPort* p, void* sendBlock, const uint8_t* frame, int32_t length)
{
    ScriptedPort& self = From(p);
    self.sendBlocks.push_back(sendBlock);
    self.lastRequest_.assign(frame, frame + std::max(length, 0));
    TheLog().push_back({Event::Send, self.lastRequest_, length});
    if (!self.script_.empty()) {
        self.current_ = std::move(self.script_.front());
        self.script_.pop_front();
    } else if (self.responder_) {
        self.current_ = self.responder_(self.lastRequest_);
    } else {
        self.current_ = Reply::Silence();
    }
    return self.current_->sendResult.value_or(length);
}

int32_t MBRTU_CALL ScriptedPort::OnReceive(PlcPort* p, int32_t /*zero*/, uint8_t* buffer, int32_t expected)
{
    ScriptedPort& self = From(p);
    Reply reply = self.current_.value_or(Reply::Silence());
    self.current_.reset();
    std::vector<uint8_t> bytes = reply.withCrc && !reply.bytes.empty() ? WithCrc(reply.bytes) : reply.bytes;
    const std::size_t delivered = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(expected, 0)));
    if (delivered > 0) std::memcpy(buffer, bytes.data(), delivered);
    bytes.resize(delivered);
    TheLog().push_back({Event::Receive, bytes, expected});
    return reply.reportedCount.value_or(static_cast<int32_t>(delivered));
}

}  // namespace mbrtu::test
