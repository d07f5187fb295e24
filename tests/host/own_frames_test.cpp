// The host's own frames, outside the driver: the device identification reply
// read object by object.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/line/device_identity.h"
#include "host/line/frame_exchange.h"
#include "host/line/line.h"

namespace mbrtu::host {
namespace {

using Bytes = std::vector<uint8_t>;

// A 43/14 reply with the given objects, CRC included.
Bytes IdentReply(uint8_t more, uint8_t next, const std::vector<std::pair<uint8_t, std::string>>& objects)
{
    // Address, function 0x2B, MEI type 0x0E, read code, conformity level, more follows, next
    // object and object count: the objects start at byte 8.
    Bytes frame{1, 0x2B, 0x0E, 0x01, 0x81, more, next, static_cast<uint8_t>(objects.size())};
    for (const auto& [id, value] : objects) {
        // Each object is its id, a one-byte length and its bytes, so {0, "ACME"} becomes 00 04 41
        // 43 4D 45.
        frame.push_back(id);
        frame.push_back(static_cast<uint8_t>(value.size()));
        frame.insert(frame.end(), value.begin(), value.end());
    }
    return WithCrc(frame);
}

TEST(DeviceIdentification, RepliesReadObjectByObjectOrRefused)
{
    Bytes overrun = IdentReply(0, 0, {{0, "ACME"}});
    overrun[7] = 2;  // names two objects, carries one
    // The old CRC is cut off and a new one added, so the object count is the only thing wrong with
    // the frame.
    overrun = WithCrc(Bytes(overrun.begin(), overrun.end() - 2));
    Bytes trailing = IdentReply(0, 0, {{0, "ACME"}});
    // Goes in before the two CRC bytes, right behind "ACME", while the count still says one
    // object.
    trailing.insert(trailing.end() - 2, 0x55);
    trailing = WithCrc(Bytes(trailing.begin(), trailing.end() - 2));
    Bytes badMore = IdentReply(0x01, 0, {{0, "ACME"}});
    struct Case {
        const char* name;
        Bytes reply;
        bool ok;
        bool more;
        uint8_t next;
        std::map<uint8_t, std::string> objects;
    } const cases[] = {
        {"all in one",
         IdentReply(0, 0, {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}}),
         true,
         false,
         0,
         {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}}},
        {"more follows from object 2",
         IdentReply(0xFF, 2, {{0, "ACME"}, {1, "X-100"}}),
         true,
         true,
         2,
         {{0, "ACME"}, {1, "X-100"}}},
        {"an empty object", IdentReply(0, 0, {{3, ""}}), true, false, 0, {{3, ""}}},
        {"objects past its bytes", overrun, false, false, 0, {}},
        {"bytes after the last object", trailing, false, false, 0, {}},
        {"more follows neither 00 nor FF", badMore, false, false, 0, {}},
        {"not 43/14", WithCrc({1, 0x2B, 0x0D, 0, 0, 0, 0, 0}), false, false, 0, {}},
    };
    for (const Case& c : cases) {
        IdentificationPart part;
        std::string problem;
        ASSERT_EQ(ParseIdentification(c.reply, part, problem), c.ok) << c.name << ": " << problem;
        // For a refused reply only the problem text is checked; the part's fields are not
        // compared.
        if (!c.ok) {
            EXPECT_FALSE(problem.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(part.moreFollows, c.more) << c.name;
        EXPECT_EQ(part.nextObject, c.next) << c.name;
        EXPECT_EQ(part.objects, c.objects) << c.name;
    }
}

// A line whose far end answers each request as the test says (nothing: silence).
class AnsweringLine final : public Line {
public:
    explicit AnsweringLine(std::function<Bytes(const Bytes&)> answer)
        : Line("answering", LineTiming{std::chrono::milliseconds(20)}), answer_(std::move(answer))
    {
    }
    // Every frame written, in order and with repeats, so its size shows how often the host asked.
    std::vector<Bytes> requests;

    int DiscardPending() override
    {
        const int n = static_cast<int>(incoming_.size());
        incoming_.clear();
        return n;
    }
    // Nothing arrives here on its own, so the line is quiet as soon as the queue is empty.
    int DiscardUntilQuiet(int) override { return DiscardPending(); }
    std::string SpeedText() const override { return "answering"; }
    PlcCommHandle Handle() const override { return nullptr; }

protected:
    // The reply is made while the request is written and queued for Read. An empty reply queues
    // nothing, which the reader meets as silence.
    int Write(const uint8_t* bytes, int length) override
    {
        requests.emplace_back(bytes, bytes + length);
        const Bytes reply = answer_(requests.back());
        incoming_.insert(incoming_.end(), reply.begin(), reply.end());
        return length;
    }
    // Ignores the deadline and never waits: it hands over what is queued, which may be fewer bytes
    // than asked for, or 0.
    int Read(uint8_t* bytes, int length, Clock::time_point) override
    {
        int n = 0;
        while (n < length && !incoming_.empty()) {
            bytes[n++] = incoming_.front();
            incoming_.pop_front();
        }
        return n;
    }

private:
    std::function<Bytes(const Bytes&)> answer_;
    std::deque<uint8_t> incoming_;
};

// Bytes 3 and 4 of IdentReply's frame are overwritten with the read code and level. The CRC covers
// them, so it is cut off and computed again.
Bytes Part(uint8_t code, uint8_t level, uint8_t more, uint8_t next, const std::vector<std::pair<uint8_t, std::string>>& objects)
{
    Bytes frame = IdentReply(more, next, objects);
    frame[3] = code;
    frame[4] = level;
    return WithCrc(Bytes(frame.begin(), frame.end() - 2));
}

TEST(DeviceIdentification, StreamsAreFollowedFallenBackFromAndNeverLoop)
{
    // 0xAB is 0x2B with the high bit set, an exception reply.
    const Bytes refused43 = WithCrc({1, 0xAB, 0x01});
    // The byte count 4 covers 2A FF 'o' 'k', the data expected back at the end of the test.
    const Bytes serverId = WithCrc({1, 0x11, 4, 0x2A, 0xFF, 'o', 'k'});
    struct Case {
        const char* name;
        // Gets the whole request: r[1] is the function, r[3] the read code and r[4] the object to
        // start from.
        std::function<Bytes(const Bytes&)> answer;
        Identification::Source source;
        std::map<uint8_t, std::string> objects;
        std::size_t requests;
        const char* note;                                  // a part of the one note expected (empty: none)
        ExchangeOutcome failed = ExchangeOutcome::Silent;  // for Failed: what ended it
        std::optional<ExchangeOutcome> plainRead = {};     // the plain read after silence on 43 and 17
    } const cases[] = {
        {"basic over two replies, then the regular ones",
         [](const Bytes& r) {
             // Next object 2 must come back as r[4] of the second request. Level 0x82 then leads
             // to a third request with code 2, where a complete reply at level 0x81 ends after
             // one.
             if (r[3] == 1 && r[4] == 0) return Part(1, 0x82, 0xFF, 2, {{0, "ACME"}, {1, "X-100"}});
             if (r[3] == 1 && r[4] == 2) return Part(1, 0x82, 0, 0, {{2, "1.2"}});
             return Part(2, 0x82, 0, 0, {{3, "http://acme.example"}});
         },
         Identification::Source::DeviceIdentification,
         {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}, {3, "http://acme.example"}},
         3,
         ""},
        {"regular refused after the basic ones",
         [](const Bytes& r) {
             return r[3] == 1 ? Part(1, 0x82, 0, 0, {{0, "A"}, {1, "B"}, {2, "C"}}) : WithCrc({1, 0xAB, 0x03});
         },
         Identification::Source::DeviceIdentification,
         {{0, "A"}, {1, "B"}, {2, "C"}},
         2,
         "regular objects were refused"},
        {"more follows pointing back for ever",
         [](const Bytes&) {
             // Object 0 is the one just asked for, so following the pointer would never end; one
             // request is all that may go out.
             return Part(1, 0x81, 0xFF, 0, {{0, "A"}});
         },
         Identification::Source::DeviceIdentification,
         {{0, "A"}},
         1,
         "asked for already"},
        {"function 43 refused: the server ID",
         [&](const Bytes& r) { return r[1] == 0x2B ? refused43 : serverId; },
         Identification::Source::ServerId,
         {},
         2,
         ""},
        // Silent on 43, then on 17 (each three times), then one plain read that finds nothing either.
        {"silent",
         [](const Bytes&) { return Bytes{}; },
         Identification::Source::Failed,
         {},
         7,
         "",
         ExchangeOutcome::Silent,
         ExchangeOutcome::Silent},
        {"silent on 43: the server ID",
         [&](const Bytes& r) { return r[1] == 0x2B ? Bytes{} : serverId; },
         Identification::Source::ServerId,
         {},
         4,
         ""},
        {"silent on 43 and 17, a plain read answered",
         [](const Bytes& r) {
             // A register reply holding the value 7. It proves the device answers, yet the source
             // stays Failed, as nothing identified it.
             return r[1] == 0x03 ? WithCrc({1, 3, 2, 0, 7}) : Bytes{};
         },
         Identification::Source::Failed,
         {},
         7,
         "",
         ExchangeOutcome::Silent,
         ExchangeOutcome::Good},
        // What was read first stands: a later stream or the same reply naming it again is noted.
        {"object 0 in the extended stream",
         [](const Bytes& r) {
             if (r[3] == 1) return Part(1, 0x83, 0, 0, {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}});
             if (r[3] == 2) return Part(2, 0x83, 0, 0, {{3, "http://acme.example"}});
             // Object 0 keeps "ACME" and the repeat only earns a note, while the new object 0x80
             // from the same reply is still taken.
             return Part(3, 0x83, 0, 0, {{0, "EVIL"}, {0x80, "serial 42"}});
         },
         Identification::Source::DeviceIdentification,
         {{0, "ACME"}, {1, "X-100"}, {2, "1.2"}, {3, "http://acme.example"}, {0x80, "serial 42"}},
         3,
         "named object 0x00 (vendor name) again"},
        {"one reply naming an object twice",
         [](const Bytes&) {
             return Part(1, 0x81, 0, 0, {{0, "ACME"}, {1, "X-100"}, {0, "EVIL"}});
         },
         Identification::Source::DeviceIdentification,
         {{0, "ACME"}, {1, "X-100"}},
         1,
         "named object 0x00 (vendor name) twice"},
        // The only reply cannot be read: nothing to show, and why.
        {"the only reply of another MEI type",
         [](const Bytes&) {
             // One request in all: an unreadable reply is neither asked for again nor followed by
             // function 17, unlike a refusal or silence.
             return WithCrc({1, 0x2B, 0x0D, 1, 0x81, 0, 0, 0});
         },
         Identification::Source::Failed,
         {},
         1,
         "",
         ExchangeOutcome::Malformed},
        {"the only reply with a broken more follows",
         [](const Bytes&) {
             return Part(1, 0x81, 0x01, 0, {{0, "ACME"}});
         },
         Identification::Source::Failed,
         {},
         1,
         "",
         ExchangeOutcome::Malformed},
        {"a broken more follows after objects were read",
         [](const Bytes& r) {
             // The second reply is dropped whole, so "X-100" is missing from the result while
             // "ACME" stays.
             return r[4] == 0 ? Part(1, 0x81, 0xFF, 1, {{0, "ACME"}}) : Part(1, 0x81, 0x01, 0, {{1, "X-100"}});
         },
         Identification::Source::DeviceIdentification,
         {{0, "ACME"}},
         2,
         "what came before it stands"},
        // A server ID whose byte count disagrees with its frame (good CRC) is refused, either way.
        {"a server ID counting more than it carries",
         [&](const Bytes& r) {
             // Counts 4 bytes but carries 2; the next case counts 1 and carries 4.
             return r[1] == 0x2B ? refused43 : WithCrc({1, 0x11, 4, 0x2A, 0xFF});
         },
         Identification::Source::Failed,
         {},
         2,
         "",
         ExchangeOutcome::Malformed},
        {"a server ID counting fewer than it carries",
         [&](const Bytes& r) {
             return r[1] == 0x2B ? refused43 : WithCrc({1, 0x11, 1, 0x2A, 0xFF, 'o', 'k'});
         },
         Identification::Source::Failed,
         {},
         2,
         "",
         ExchangeOutcome::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringLine line(c.answer);
        // Three tries per request, spent only on silence: silence on 43 and then a server ID makes
        // 3 + 1 = 4 requests, a refusal and then a server ID 1 + 1 = 2.
        const Identification id = ReadIdentification(line, 1, FrameWatch{}, 3);
        EXPECT_EQ(id.source, c.source);
        EXPECT_EQ(id.objects, c.objects);
        EXPECT_EQ(line.requests.size(), c.requests);
        if (*c.note == '\0') {
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(id.notes.empty()) << id.notes.front();
        } else {
            // Fatal, because the next line reads the first note.
            ASSERT_EQ(id.notes.size(), 1u);
            EXPECT_NE(id.notes[0].find(c.note), std::string::npos) << id.notes[0];
        }
        if (c.source == Identification::Source::ServerId) EXPECT_EQ(id.serverId.data, (Bytes{0x2A, 0xFF, 'o', 'k'}));
        if (c.source == Identification::Source::Failed) EXPECT_EQ(id.failed.outcome, c.failed);
        // Limited to one request because the malformed server ID cases, which take two, make no
        // claim about the problem text.
        if (id.failed.outcome == ExchangeOutcome::Malformed && c.requests == 1) EXPECT_FALSE(id.problem.empty());
        // Also catches a plain read that was made though the case expects none. The check does not
        // stop the test, so the next line tests both before reading them.
        EXPECT_EQ(id.plainRead.has_value(), c.plainRead.has_value());
        if (id.plainRead && c.plainRead) EXPECT_EQ(id.plainRead->outcome, *c.plainRead);
    }
}

}  // namespace
}  // namespace mbrtu::host
