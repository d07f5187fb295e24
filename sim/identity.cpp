/*
 * Turns the identity options into a list of objects sorted by id, and builds from it the frames
 * that answer device identification and the server ID report. Both parsers store through
 * AddObject, which undoes the escapes, checks the size and keeps the order. The answers depend on
 * that order: a stream names the next object by it, and the server ID text stops at the first
 * object that is not basic. Normal answers get their CRC in Closed.
 */
#include "sim/identity.h"

#include <algorithm>
#include <charconv>

#include "sim/rtu_frames.h"

namespace mbrtu::sim {
namespace {

constexpr uint8_t RunIndicatorOn = 0xFF;
constexpr uint8_t MoreFollows = 0xFF;
constexpr uint8_t IndividualAccess = 0x80;  // in the conformity level
// Function, MEI type, read code, conformity, more follows, next object, count.
constexpr std::size_t ReplyHeaderBytes = 7;
constexpr std::size_t FieldsOfIdentity = 6;
// Station, function, byte count, server ID, run indicator, text, CRC.
constexpr std::size_t MaxServerIdText = MaxRtuFrameBytes - 5 - CrcBytes;

enum ReadCode : uint8_t { Basic = 1, Regular = 2, Extended = 3, Individual = 4 };

uint8_t LastObjectOf(uint8_t code) { return code == Basic ? LastBasicObject : code == Regular ? LastRegularObject : 0xFF; }

// An object's text as typed: \xNN stands for any byte (a control byte, a
// NUL, a comma, a byte that is not UTF-8), \\ for a backslash.
bool Unescaped(std::string_view text, std::string& bytes, std::string& error)
{
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            bytes += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == '\\') {
            bytes += '\\';
            ++at;
        } else if (at + 3 < text.size() && text[at + 1] == 'x' && digit(text[at + 2]) >= 0 && digit(text[at + 3]) >= 0) {
            // \x2c gives 2 * 16 + 12 = 44, a comma. ParseIdentity splits at commas before any
            // escape is undone, so this is how a comma gets into a field.
            bytes += static_cast<char>(digit(text[at + 2]) * 16 + digit(text[at + 3]));
            at += 3;
        } else {
            error = "'" + std::string(text) + "': a backslash begins \\xNN (a byte in hex) or \\\\ (a backslash)";
            return false;
        }
    }
    return true;
}

// Adds one object or replaces the one with the same id, leaving the list ascending and without
// repeats. On a bad escape or an oversized value the list stays as it was and error says why. The
// size is checked after unescaping, so \x2c counts as one byte.
bool AddObject(Identity& identity, uint8_t id, std::string_view text, std::string& error)
{
    std::string value;
    if (!Unescaped(text, value, error)) return false;
    if (value.size() > MaxObjectBytes) {
        error = "object " + std::to_string(id) + " is " + std::to_string(value.size()) + " bytes long; at most " +
                std::to_string(MaxObjectBytes) + " fit a reply";
        return false;
    }
    auto& objects = identity.objects;
    // Finds the first id not below the new one. An equal id is replaced, so the later option wins;
    // otherwise this is the place to insert, the end included. Object 4 added to 0, 1, 2, 6 lands
    // before 6.
    const auto at = std::find_if(objects.begin(), objects.end(), [id](const IdentityObject& o) { return o.id >= id; });
    if (at != objects.end() && at->id == id) {
        at->value = value;
    } else {
        objects.insert(at, IdentityObject{id, std::string(value)});
    }
    return true;
}

void Append(std::vector<uint8_t>& frame, const IdentityObject& o)
{
    frame.push_back(o.id);
    frame.push_back(static_cast<uint8_t>(o.value.size()));
    frame.insert(frame.end(), o.value.begin(), o.value.end());
}

std::vector<uint8_t> Closed(std::vector<uint8_t> frame)
{
    // RewriteCrc takes a frame that already includes its CRC bytes, so room for them is made
    // first.
    frame.resize(frame.size() + CrcBytes);
    RewriteCrc(frame);
    return frame;
}

}  // namespace

bool ParseIdentity(std::string_view text, Identity& identity, std::string& error)
{
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a further comma this takes all the rest, so a trailing comma yields one more,
        // empty field.
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (fields.size() < 3 || fields.size() > FieldsOfIdentity) {
        error = "--identity takes VENDOR,PRODUCT,REVISION[,URL,NAME,MODEL]: 3 to 6 fields, not " +
                std::to_string(fields.size());
        return false;
    }
    // A field's position is its object number: the fourth field, the URL, becomes object 3.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // A regular object left empty is one the station does not have; the basic ones it always has.
        if (k > LastBasicObject && fields[k].empty()) continue;
        if (!AddObject(identity, static_cast<uint8_t>(k), fields[k], error)) {
            error = "--identity: " + error;
            return false;
        }
    }
    return true;
}

bool ParseIdentityObject(std::string_view text, Identity& identity, std::string& error)
{
    const std::size_t equals = text.find('=');
    std::string_view number = text.substr(0, equals);
    const bool hex = number.starts_with("0x") || number.starts_with("0X");
    if (hex) number.remove_prefix(2);
    unsigned id = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, id, hex ? 16 : 10);
    // Without an equals sign the number was cut from the whole text, and it is refused here before
    // equals + 1 is used below. A bare 0x leaves no digits and fails too. Ids 0 to 2 can come only
    // from --identity.
    if (equals == std::string_view::npos || number.empty() || ec != std::errc{} || ptr != end || id < 3 || id > 0xFF) {
        error = "--identity-object: '" + std::string(text) +
                "' is not ID=TEXT with ID from 3 to 255 (e.g. 6=pump or 0x80=serial 17)";
        return false;
    }
    if (!AddObject(identity, static_cast<uint8_t>(id), text.substr(equals + 1), error)) {
        error = "--identity-object: " + error;
        return false;
    }
    return true;
}

// The request must hold at least five bytes, up to the object number at index 4.
std::vector<uint8_t> IdentificationAnswer(const Identity& identity, std::span<const uint8_t> request)
{
    const uint8_t station = request[0];
    const uint8_t code = request[3];
    const uint8_t asked = request[4];
    const auto& objects = identity.objects;
    if (code < Basic || code > Individual)
        return ExceptionFrame(station, FunctionCode::EncapsulatedInterface, ExceptionCode::IllegalDataValue);

    // The level is the highest category the station has, with individual access.
    uint8_t level = Basic;
    for (const IdentityObject& o : objects) {
        // With object 6 as the highest the level is 2, sent as 0x82; one object from 0x80 up makes
        // it 0x83.
        level = std::max<uint8_t>(level, o.id >= FirstExtendedObject ? Extended : o.id > LastBasicObject ? Regular : Basic);
    }
    std::vector<uint8_t> frame{station,
                               FunctionCode::EncapsulatedInterface,
                               MeiReadDeviceId,
                               code,
                               static_cast<uint8_t>(level | IndividualAccess),
                               0,
                               0,
                               0};
    // Indexes into the frame, where the station byte comes first, so they are one higher than in
    // the PDU.
    constexpr std::size_t MoreAt = 5, NextAt = 6, CountAt = 7;

    if (code == Individual) {
        const auto found =
            std::find_if(objects.begin(), objects.end(), [asked](const IdentityObject& o) { return o.id == asked; });
        if (found == objects.end())
            return ExceptionFrame(station, FunctionCode::EncapsulatedInterface, ExceptionCode::IllegalDataAddress);
        frame[CountAt] = 1;
        Append(frame, *found);
        return Closed(std::move(frame));
    }

    // A stream starts at the object asked for; one it does not have in the
    // category starts it from the category's first.
    const uint8_t last = LastObjectOf(code);
    // A regular stream includes the basic objects, as it runs from 0 to 0x7F, while an extended
    // one holds only those from 0x80 up.
    const uint8_t first = code == Extended ? FirstExtendedObject : VendorNameObject;
    const bool known = asked >= first && asked <= last &&
                       std::any_of(objects.begin(), objects.end(), [asked](const IdentityObject& o) { return o.id == asked; });
    const uint8_t from = known ? asked : first;
    // 253 - 7 = 246 bytes are left. Each object takes two bytes besides its value, so one of the
    // largest size, 244, fills the room exactly.
    std::size_t room = MaxPduBytes - ReplyHeaderBytes;
    unsigned count = 0;
    for (const IdentityObject& o : objects) {
        if (o.id < from || o.id > last) continue;
        const bool full = (identity.chunk != 0 && count == identity.chunk) || 2 + o.value.size() > room;
        // Stops only once the reply holds an object, so a master that goes on from the next object
        // named here moves forward with each request.
        if (full && count > 0) {
            frame[MoreAt] = MoreFollows;
            frame[NextAt] = o.id;
            break;
        }
        Append(frame, o);
        room -= std::min(room, 2 + o.value.size());
        ++count;
    }
    // An object takes at least two bytes of the 246, so the count is at most 123 and fits its
    // byte.
    frame[CountAt] = static_cast<uint8_t>(count);
    return Closed(std::move(frame));
}

std::vector<uint8_t> ServerIdAnswer(const Identity& identity, uint8_t station)
{
    std::string text = "mbrtu-sim";
    if (identity.Given()) {
        text.clear();
        for (const IdentityObject& o : identity.objects) {
            if (o.id > LastBasicObject) break;
            // The space is added only when there is text before it, so an empty vendor name leaves
            // no leading blank.
            text += (text.empty() ? "" : " ") + o.value;
        }
    }
    // Three basic objects of 244 bytes would overrun the frame, so the text is cut to what one
    // frame can carry.
    text.resize(std::min(text.size(), MaxServerIdText));
    std::vector<uint8_t> frame{station, FunctionCode::ReportServerId, static_cast<uint8_t>(2 + text.size()), station,
                               RunIndicatorOn};
    frame.insert(frame.end(), text.begin(), text.end());
    return Closed(std::move(frame));
}

}  // namespace mbrtu::sim
