/*
 * Turns the scripted port's frames and the shared event log into values the access tests can
 * compare, and builds the port's script from request and reply pairs.
 */
#include "tests/access/access_fixture.h"

#include <cstdio>

namespace mbrtu::test {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    for (uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        s += hex;
    }
    return s;
}

std::vector<std::vector<uint8_t>> Requests(const ScriptedPort& port)
{
    std::vector<std::vector<uint8_t>> frames = port.Sent();
    // The CRC is recomputed over all but the last two bytes before those are cut off, so each
    // frame must have at least two.
    for (auto& f : frames) {
        EXPECT_EQ(f, WithCrc({f.begin(), f.end() - 2})) << "bad CRC on " << Hex(f);
        f.resize(f.size() - 2);
    }
    return frames;
}

std::vector<int64_t> ReceiveLengths()
{
    std::vector<int64_t> lengths;
    for (const auto& e : TheLog())
        if (e.type == Event::Receive) lengths.push_back(e.value);
    return lengths;
}

::testing::AssertionResult BracketedOnce()
{
    const auto& log = TheLog();
    int opens = 0, closes = 0;
    for (const auto& e : log) {
        opens += e.type == Event::BracketOpen;
        closes += e.type == Event::BracketClose;
    }
    // The shortest good log is Prepare, open, close, hence three entries; the size is tested first
    // so that log[0], log[1] and back() exist.
    const bool shaped = log.size() >= 3 && log[0] == Event{Event::Prepare, {}, 0} && log[1].type == Event::BracketOpen &&
                        log.back().type == Event::BracketClose;
    if (opens == 1 && closes == 1 && shaped) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not one batch around the call: " << Describe(log);
}

std::vector<std::vector<uint8_t>> ScriptSteps(ScriptedPort& port, const std::vector<Step>& steps)
{
    std::vector<Reply> replies;
    std::vector<std::vector<uint8_t>> expected;
    for (const Step& s : steps) {
        expected.push_back(s.request);
        // A step without a reply needs a request of at least six bytes: for a register write these
        // are station, function, address and value or count.
        replies.push_back(Reply{s.reply.empty() ? std::vector<uint8_t>(s.request.begin(), s.request.begin() + 6) : s.reply});
    }
    port.Script(std::move(replies));
    return expected;
}

}  // namespace mbrtu::test
