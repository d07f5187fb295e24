// Who a station is: its device identification objects (function 43, MEI
// type 14), read category by category following "more follows", or its
// server ID report (function 17) where it refuses function 43 or gives no
// answer to it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/line/frame_exchange.h"

namespace mbrtu::host {

// The read device ID codes: a stream of one category, or one object.
enum class IdentityCategory : uint8_t { Basic = 1, Regular = 2, Extended = 3, OneObject = 4 };

std::vector<uint8_t> IdentificationRequest(uint8_t station, IdentityCategory category, uint8_t object);

struct IdentificationPart {
    uint8_t conformity = 0;
    bool moreFollows = false;
    uint8_t nextObject = 0;
    std::map<uint8_t, std::string> objects;  // each object's first value in the reply
    std::vector<uint8_t> repeated;           // objects the reply named again (their later values dropped)
};

// Reads a good function 43/14 reply; false (and why) when it is of another
// MEI type, its objects do not add up to its length, or the byte that says
// "more follows" is neither 00 nor FF.
bool ParseIdentification(std::span<const uint8_t> reply, IdentificationPart& part, std::string& problem);

// The objects' names: vendor name, product code, ... for 0 to 6; empty beyond.
const char* ObjectName(uint8_t id);
// Their field names for scripts: vendor, product_code, ...; empty beyond 6.
const char* ObjectField(uint8_t id);

struct ServerId {
    std::vector<uint8_t> data;  // after the byte count: the ID, the run indicator, the rest
};

struct Identification {
    enum class Source { DeviceIdentification, ServerId, Failed } source = Source::Failed;
    uint8_t conformity = 0;
    std::map<uint8_t, std::string> objects;
    std::vector<std::string> notes;  // a category refused, a stream that did not end as it should, an object named twice
    uint8_t refusedCode = 0;         // the exception that refused function 43, for the fallback
    bool silentOn43 = false;         // function 43 got no answer at all, and function 17 was asked
    ServerId serverId;
    FrameReply failed;    // for Failed: the reply that ended it (or a later category's, noted)
    std::string problem;  // for a malformed reply: what in it does not fit
    // When functions 43 and 17 both got no answer: one plain read, which
    // tells a station that serves neither from one that is not there.
    std::optional<FrameReply> plainRead;
};

// The basic objects alone (vendor name, product code, revision), without
// the fallback to function 17: for a sweep over many stations.
Identification ReadBasicIdentification(Line& line, uint8_t station, const FrameWatch& watch, int attempts);

// Reads what the station says of itself, each request up to `attempts` times;
// after a refusal of function 43 or no answer to it, its server ID report.
Identification ReadIdentification(Line& line, uint8_t station, const FrameWatch& watch, int attempts);

}  // namespace mbrtu::host
