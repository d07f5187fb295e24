/*
 * Identifies a station by its device identification objects, falling back to its server ID and
 * then to a plain read. ReadStream sends one request per step and merges each parsed reply into a
 * single Identification shared by the categories. The basic category comes first, because its
 * replies give the conformity level that decides which others are asked for. The source is set
 * only once the basic stream is done or a server ID has been read; otherwise the refusal or failed
 * reply tells why.
 */
#include "host/line/device_identity.h"

#include <set>

#include "host/line/plain_read.h"
#include "host/line/stop_request.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

constexpr uint8_t MoreFollows = 0xFF;
constexpr uint8_t FirstRegularObject = 0x03;
constexpr uint8_t FirstExtendedObject = 0x80;
constexpr uint8_t ConformityCategory = 0x7F;  // the high bit says individual access
// Station, function, MEI type, read code, conformity, more follows, next object, count.
constexpr std::size_t HeaderBytes = 8;

struct NamedObject {
    const char* name;
    const char* field;
};

// The index is the object's id, so the order matters: id 4 is the product name. Ids from 7 up have
// no entry, and ObjectName and ObjectField give empty text for them.
constexpr NamedObject Named[] = {
    {"vendor name", "vendor"},
    {"product code", "product_code"},
    {"revision", "revision"},
    {"vendor URL", "vendor_url"},
    {"product name", "product_name"},
    {"model name", "model_name"},
    {"user application name", "user_application_name"},
};

std::string Hex2(uint8_t b)
{
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 0xF];
}

enum class StreamEnd { Done, Refused, Failed };

std::string ReadCode(IdentityCategory category) { return "read code " + std::to_string(static_cast<int>(category)); }

std::string ObjectText(uint8_t object)
{
    const std::string name = ObjectName(object);
    return "object " + Hex2(object) + (name.empty() ? "" : " (" + name + ")");
}

// One category, request after request while the station says more follows.
// An object already read keeps its first value: a later stream, or the
// same reply, naming it again is noted, not believed.
StreamEnd ReadStream(Line& line, uint8_t station, IdentityCategory category, uint8_t first, const FrameWatch& watch,
                     int attempts, Identification& id)
{
    uint8_t next = first;
    std::set<uint8_t> asked;
    // The insert fails for an object already asked for, which ends the loop. As ids are single
    // bytes, a stream takes at most 256 requests, however long the station says more follows.
    while (asked.insert(next).second && !StopRequested()) {
        const FrameReply r = ExchangeFrame(line, IdentificationRequest(station, category, next), watch, attempts);
        // Objects from earlier replies of the stream stay in id; only the end of the stream tells
        // of the refusal.
        if (r.outcome == ExchangeOutcome::Exception) {
            id.refusedCode = r.exceptionCode;
            return StreamEnd::Refused;
        }
        if (r.outcome != ExchangeOutcome::Good) {
            id.failed = r;
            return StreamEnd::Failed;
        }
        IdentificationPart part;
        std::string problem;
        if (!ParseIdentification(r.bytes, part, problem)) {
            const std::string what = "the reply to " + ReadCode(category) + " " + problem;
            // With nothing read before it, there is no identification to show.
            if (id.objects.empty()) {
                id.failed = r;
                // The exchange itself was good, so the outcome is overwritten: ReadIdentification
                // must see a failure other than silence, and stop there.
                id.failed.outcome = ExchangeOutcome::Malformed;
                id.problem = what;
                return StreamEnd::Failed;
            }
            id.notes.push_back(what + "; what came before it stands");
            return StreamEnd::Done;
        }
        // Taken only from a reply that parsed whole; the latest one stands.
        id.conformity = part.conformity;
        for (const uint8_t object : part.repeated) {
            id.notes.push_back("the reply to " + ReadCode(category) + " named " + ObjectText(object) +
                               " twice; its first value stands");
        }
        for (auto& [object, value] : part.objects) {
            if (!id.objects.emplace(object, value).second) {
                id.notes.push_back("the reply to " + ReadCode(category) + " named " + ObjectText(object) +
                                   " again, after an earlier reply; the first value stands");
            }
        }
        if (!part.moreFollows) return StreamEnd::Done;
        next = part.nextObject;
    }
    // A stream that points back at an object already asked for would never end.
    if (!StopRequested()) {
        id.notes.push_back(ReadCode(category) + ": the device said more follows from object " + Hex2(next) +
                           ", which was asked for already; the stream was ended there");
    }
    // A stop request also ends here as Done, with the objects read so far. ReadIdentification asks
    // StopRequested() itself before each further category.
    return StreamEnd::Done;
}

}  // namespace

std::vector<uint8_t> IdentificationRequest(uint8_t station, IdentityCategory category, uint8_t object)
{
    return WithCrc({station, FunctionCode::EncapsulatedInterface, MeiReadDeviceId, static_cast<uint8_t>(category), object});
}

bool ParseIdentification(std::span<const uint8_t> reply, IdentificationPart& part, std::string& problem)
{
    // The shortest reply has the 8 header bytes, no objects and the CRC. This check also covers
    // the fixed positions read below. Station, function and CRC are not looked at here.
    if (reply.size() < HeaderBytes + CrcBytes) {
        problem = "is too short for a device identification reply (" + std::to_string(reply.size()) + " bytes)";
        return false;
    }
    if (reply[2] != MeiReadDeviceId) {
        problem = "is of MEI type " + Hex2(reply[2]) + ", not " + Hex2(MeiReadDeviceId) + " (read device identification)";
        return false;
    }
    // The part is filled while parsing goes on, so after a false return it may be half filled;
    // ReadStream merges it only after true.
    part.conformity = reply[4];
    if (reply[5] != 0 && reply[5] != MoreFollows) {
        problem = "says \"more follows\" with " + Hex2(reply[5]) + ", neither 00 nor FF";
        return false;
    }
    part.moreFollows = reply[5] == MoreFollows;
    part.nextObject = reply[6];
    const std::size_t end = reply.size() - CrcBytes;
    std::size_t at = HeaderBytes;
    for (unsigned k = 0; k < reply[7]; ++k) {
        // The first test makes sure the id and length bytes are there before the second reads the
        // length. In a reply of 15 bytes end is 13: an object at 8 with length 3 has its value at
        // 10 to 12 and moves at to 13, an exact fit.
        if (at + 2 > end || at + 2 + reply[at + 1] > end) {
            problem = "names " + std::to_string(reply[7]) + " objects, but its bytes end inside object " +
                      std::to_string(k + 1);
            return false;
        }
        const std::string value(reply.begin() + static_cast<long>(at) + 2,
                                reply.begin() + static_cast<long>(at + 2 + reply[at + 1]));
        // The first value is kept, and the id is set aside for the caller to note; the bytes of
        // the repeat are still stepped over.
        if (!part.objects.emplace(reply[at], value).second) part.repeated.push_back(reply[at]);
        at += 2 + reply[at + 1];
    }
    // The count must account for every byte up to the CRC; a reply with bytes left over is turned
    // down as a whole.
    if (at != end) {
        problem = "has " + std::to_string(end - at) + " bytes after its last object";
        return false;
    }
    return true;
}

const char* ObjectName(uint8_t id) { return id < std::size(Named) ? Named[id].name : ""; }
const char* ObjectField(uint8_t id) { return id < std::size(Named) ? Named[id].field : ""; }

// The basic category alone, with no fallback: after a refusal or failure the source is left unset.
Identification ReadBasicIdentification(Line& line, uint8_t station, const FrameWatch& watch, int attempts)
{
    Identification id;
    if (ReadStream(line, station, IdentityCategory::Basic, 0, watch, attempts, id) == StreamEnd::Done) {
        id.source = Identification::Source::DeviceIdentification;
    }
    return id;
}

Identification ReadIdentification(Line& line, uint8_t station, const FrameWatch& watch, int attempts)
{
    Identification id;
    const StreamEnd basic = ReadStream(line, station, IdentityCategory::Basic, 0, watch, attempts, id);
    // Silence goes on to the server ID, as a refusal does. Any other failure, or a stop, ends the
    // identification here.
    if (basic == StreamEnd::Failed && (id.failed.outcome != ExchangeOutcome::Silent || StopRequested())) return id;
    if (basic == StreamEnd::Done) {
        id.source = Identification::Source::DeviceIdentification;
        // Further categories only where the station's conformity level says it has them.
        const uint8_t level = id.conformity & ConformityCategory;
        const struct {
            IdentityCategory category;
            uint8_t first;
            const char* name;
        } further[] = {{IdentityCategory::Regular, FirstRegularObject, "regular"},
                       {IdentityCategory::Extended, FirstExtendedObject, "extended"}};
        for (const auto& f : further) {
            // A conformity of 0x82 masks to level 2: the regular objects are read, and the
            // extended ones, at 3, end the loop.
            if (level < static_cast<uint8_t>(f.category) || StopRequested()) break;
            const StreamEnd end = ReadStream(line, station, f.category, f.first, watch, attempts, id);
            if (end == StreamEnd::Refused) {
                id.notes.push_back(std::string("the ") + f.name + " objects were refused with exception " +
                                   Hex2(id.refusedCode));
                // Cleared once noted, so that the refusal of a further category is not taken for
                // one of the identification itself.
                id.refusedCode = 0;
            }
            if (end == StreamEnd::Failed) {
                id.notes.push_back(std::string("the ") + f.name +
                                   " objects could not be read: " + RowOf(id.failed.outcome).trace);
            }
            // After a refused or failed regular stream, the extended one is not tried.
            if (end != StreamEnd::Done) break;
        }
        return id;
    }
    // Refused, or no answer at all (many devices stay silent on a function
    // they do not serve): the station may still report its server ID.
    id.silentOn43 = basic == StreamEnd::Failed;
    const FrameReply r = ExchangeFrame(line, WithCrc({station, FunctionCode::ReportServerId}), watch, attempts);
    // Needs station, function, byte count and CRC; a reply of just these gives a server ID with no
    // data.
    if (r.outcome != ExchangeOutcome::Good || r.bytes.size() < 3 + CrcBytes) {
        id.failed = r;
        // Only when both requests met silence: a reply of some kind to either has already shown
        // that something answers there.
        if (id.silentOn43 && r.outcome == ExchangeOutcome::Silent && !StopRequested()) {
            id.plainRead = PlainRead(line, station, watch);
        }
        return id;
    }
    id.source = Identification::Source::ServerId;
    // The data is bounded by the length of the frame, from the fourth byte up to the CRC, not by
    // the byte count in it.
    id.serverId.data.assign(r.bytes.begin() + 3, r.bytes.end() - static_cast<long>(CrcBytes));
    return id;
}

}  // namespace mbrtu::host
