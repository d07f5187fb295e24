// What a station says about itself: the device identification objects it
// serves through function 43 (MEI type 14, read device identification) and
// the text of its server ID report (function 17).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mbrtu::sim {

// Object numbers: 0-2 basic (mandatory), 3-6 regular, 0x80-0xFF extended.
constexpr uint8_t VendorNameObject = 0x00;
constexpr uint8_t LastBasicObject = 0x02;
constexpr uint8_t UserApplicationNameObject = 0x06;
constexpr uint8_t LastRegularObject = 0x7F;
constexpr uint8_t FirstExtendedObject = 0x80;
// An object and the reply's seven header bytes must fit one 253-byte PDU.
constexpr std::size_t MaxObjectBytes = 244;

struct IdentityObject {
    uint8_t id = 0;
    std::string value;
};

struct Identity {
    std::vector<IdentityObject> objects;  // ascending by id, no repeats
    unsigned chunk = 0;                   // most objects in one reply; 0: as many as fit

    bool Given() const { return !objects.empty(); }
};

// --identity VENDOR,PRODUCT,REVISION[,URL,NAME,MODEL]: objects 0 to 5.
bool ParseIdentity(std::string_view text, Identity& identity, std::string& error);
// --identity-object ID=TEXT: one more object, 3 to 255 (decimal or 0x..).
bool ParseIdentityObject(std::string_view text, Identity& identity, std::string& error);

// The answer frame (CRC included) to a read device identification request
// of the given station, or its exception: 03 for an unknown read code, 02
// for an object asked for alone that the station does not have.
std::vector<uint8_t> IdentificationAnswer(const Identity& identity, std::span<const uint8_t> request);

// The answer to report server ID: the station as its ID, the run indicator
// on, and the vendor, product and revision (or "mbrtu-sim") as text.
std::vector<uint8_t> ServerIdAnswer(const Identity& identity, uint8_t station);

}  // namespace mbrtu::sim
