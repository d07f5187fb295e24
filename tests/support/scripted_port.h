// A host port for tests: its four operations log every call in order and
// answer receives from a script, or from a responder such as a model slave.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "mbrtu/abi.h"
#include "tests/support/event_log.h"
#include "tests/support/port_adapter.h"

namespace mbrtu::test {

// What the port does on one attempt.
struct Reply {
    std::vector<uint8_t> bytes;            // delivered, at most as many as asked for
    bool withCrc = true;                   // append a correct CRC to `bytes` first
    std::optional<int32_t> reportedCount;  // report this count instead of the bytes delivered
    std::optional<int32_t> sendResult;     // PortSend reports this instead of the frame length

    static Reply Silence() { return Reply{{}, false}; }
    static Reply Raw(std::vector<uint8_t> b) { return Reply{std::move(b), false}; }
    static Reply ShortSend(int32_t n) { return Reply{{}, false, std::nullopt, n}; }
};

class ScriptedPort {
public:
    ScriptedPort();
    ScriptedPort(const ScriptedPort&) = delete;
    ScriptedPort& operator=(const ScriptedPort&) = delete;

    PlcPort* port() { return adapter_.port(); }

    // Replies used in order; when the script runs out the responder answers,
    // and without one the port stays silent.
    void Script(std::vector<Reply> replies);
    void Push(Reply reply) { script_.push_back(std::move(reply)); }
    using Responder = std::function<Reply(std::span<const uint8_t> request)>;
    void SetResponder(Responder responder) { responder_ = std::move(responder); }

    // Frames the driver sent, in order, CRC included.
    std::vector<std::vector<uint8_t>> Sent() const;
    int Exchanges() const { return static_cast<int>(Sent().size()); }
    // The send blocks passed to PortSend.
    std::vector<void*> sendBlocks;
    // What each receive's buffer held when the port was called, as many bytes as it was asked for.
    std::vector<std::vector<uint8_t>> receiveBuffers;

    // The port operations, through the adapter.
    int32_t Prepare(int32_t zero);
    int32_t Bracket(int32_t open);
    int32_t Send(void* sendBlock, const uint8_t* frame, int32_t length);
    int32_t Receive(int32_t zero, uint8_t* buffer, int32_t expected);

private:
    PortAdapter<ScriptedPort> adapter_{*this};
    std::deque<Reply> script_;
    Responder responder_;
    std::optional<Reply> current_;  // the reply chosen at the last send
    std::vector<uint8_t> lastRequest_;
};

class ModelSlave;
// The model slave's reply to `request`, as the port delivers it.
Reply AnswerFrom(ModelSlave& slave, std::span<const uint8_t> request);

// Appends the Modbus CRC (the tests' reference one) to a frame.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame);

}  // namespace mbrtu::test
