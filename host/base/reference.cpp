// Reference syntax: three colon-separated parts, then an optional bit and station;
// or the classic numbering, a table digit and a count from 1.
#include "host/base/reference.h"

#include <charconv>
#include <cstring>

#include "host/base/errors.h"

namespace mbrtu::host {
namespace {

// Refuse appends this after a colon, and ParseClassic puts it after its own sentence, so it has to
// read well both alone and as a tail.
const char* const SyntaxHint = "references look like AREA:TYPE:OFFSET[.BIT][@STATION], e.g. W:4:100 or X:0:19@2";

// Reads a whole text as an unsigned number, in hex after 0x or 0X and otherwise in decimal, so
// "0x1F" gives 31 and "010" gives 10. Empty text, a sign, trailing characters and a value too
// large for unsigned long all give nullopt, which callers report as not a number.
std::optional<unsigned long> Number(std::string_view text)
{
    unsigned long value = 0;
    int base = 10;
    // A bare "0x" is too short for this branch; it is read as decimal, stops after the 0 and is
    // refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value, base);
    // from_chars is content with a leading run of digits, so comparing end with last is what
    // refuses "12a".
    if (text.empty() || error != std::errc{} || end != last) return std::nullopt;
    return value;
}

// Quotes the whole reference as typed, then the reason. It does not return, which is why callers
// dereference an optional straight after testing it.
[[noreturn]] void Refuse(std::string_view text, const std::string& why)
{
    FailBadInput("reference '" + std::string(text) + "': " + why);
}

}  // namespace

namespace {

// "@STATION" and then ".BIT" off the end of the offset part; what is left is the offset.
std::string_view TakeBitAndStation(Reference& r, std::string_view text, std::string_view rest)
{
    // The station has to come off first because it stands last: "100.3@2" gives station 2 and
    // leaves "100.3", from which the bit step takes 3 and leaves "100". Looking for the dot first
    // would hand "3@2" to Number.
    if (const auto at = rest.find('@'); at != std::string_view::npos) {
        const std::string_view station = rest.substr(at + 1);
        const auto value = Number(station);
        if (!value) Refuse(text, "station '" + std::string(station) + "' is not a number");
        // The range is checked on the wide value before the cast to uint8_t; otherwise 258 would
        // wrap to station 2.
        if (*value > HighestStation) {
            Refuse(text, "station " + std::string(station) + " is out of range (1 to 254, or 0 to broadcast a write)");
        }
        r.station = static_cast<uint8_t>(*value);
        rest = rest.substr(0, at);
    }

    if (const auto dot = rest.find('.'); dot != std::string_view::npos) {
        const std::string_view bit = rest.substr(dot + 1);
        const auto value = Number(bit);
        if (!value) Refuse(text, "bit '" + std::string(bit) + "' is not a number");
        if (*value > HighestBit) Refuse(text, "bit " + std::string(bit) + " is out of range (0 to 15)");
        r.bit = static_cast<uint8_t>(*value);
        rest = rest.substr(0, dot);
    }
    return rest;
}

// Empty text counts as false, so ClassicOfSameTable can call front() once this has passed.
bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The classic numbering: the first digit names the table, the rest counts
// from 1 (four digits up to 9999, five up to 65536).
struct ClassicTable {
    // One row maps a leading digit to the area and type name of the generic form; what is the
    // wording ClassicMapping shows.
    char digit;
    char area;
    const char* typeName;
    const char* what;
};
constexpr ClassicTable ClassicTables[] = {
    {'0', 'X', "0", "coil"},
    {'1', 'X', "1", "discrete input"},
    {'3', 'W', "3", "input register"},
    {'4', 'W', "4", "holding register"},
};
// Both lengths include the table digit, so the count has four or five digits. Five digits could
// reach 99999, hence the separate upper limit of 65536, which is offset 65535.
constexpr std::size_t ClassicShortDigits = 5;
constexpr std::size_t ClassicLongDigits = 6;
constexpr unsigned long ClassicLongHighest = 65536;

// Gives null for a reference that was not typed in the classic form. Otherwise the pointer is into
// the constant table and stays valid.
const ClassicTable* ClassicTableOf(const Reference& r)
{
    if (r.classic.empty()) return nullptr;
    for (const ClassicTable& t : ClassicTables) {
        if (t.digit == r.classic.front()) return &t;
    }
    return nullptr;
}

// Fills r, whose text the caller has already set, from a classic number with optional bit and
// station. For example, 40101 has table digit 4 and count 101, so it becomes area W, type "4",
// offset 100.
Reference ParseClassic(std::string_view text, Reference r)
{
    // The text goes in twice: once to be quoted in errors, once as the part to take the suffixes
    // from.
    const std::string_view digits = TakeBitAndStation(r, text, text);
    if (digits.size() != ClassicShortDigits && digits.size() != ClassicLongDigits) {
        Refuse(text, std::string("classic references have five or six digits (40001, 400001); ") + SyntaxHint);
    }
    const ClassicTable* table = nullptr;
    for (const ClassicTable& t : ClassicTables) {
        if (t.digit == digits.front()) table = &t;
    }
    if (table == nullptr) {
        Refuse(text, "a classic reference begins with 0 (coils), 1 (discrete inputs), 3 (input registers) or 4 "
                     "(holding registers)");
    }
    const unsigned long number = *Number(digits.substr(1));
    const unsigned long highest = digits.size() == ClassicShortDigits ? 9999 : ClassicLongHighest;
    if (number < 1 || number > highest) {
        Refuse(text, "the number after the first digit counts from 1 to " + std::to_string(highest));
    }
    // A non-empty classic field is what marks the reference as classic for ClassicMapping and for
    // Device::TranslateOrExplain.
    r.classic = std::string(digits);
    r.area = table->area;
    r.typeName = table->typeName;
    // The count starts at 1 and offsets at 0; the range check above keeps this subtraction from
    // wrapping.
    r.offset = static_cast<uint32_t>(number - 1);
    // The bit was taken off before the table was known, so this check has to wait until the area
    // is set.
    if (r.bit && r.area == 'X') Refuse(text, "a bit number needs a register, not a coil or discrete input");
    return r;
}

}  // namespace

// Picks the form first: no colon and a leading digit means classic, anything else must have two
// colons. The parts are then checked from left to right, so the error names the first one at
// fault.
Reference ParseReference(std::string_view text)
{
    Reference r;
    r.text = std::string(text);

    const auto firstColon = text.find(':');
    if (firstColon == std::string_view::npos && !text.empty() && AllDigits(text.substr(0, 1))) {
        return ParseClassic(text, r);
    }
    const auto secondColon = firstColon == std::string_view::npos ? firstColon : text.find(':', firstColon + 1);
    if (secondColon == std::string_view::npos) Refuse(text, SyntaxHint);

    const std::string_view area = text.substr(0, firstColon);
    const std::string_view type = text.substr(firstColon + 1, secondColon - firstColon - 1);
    // Everything after the second colon belongs here, so a third colon as in "W:4:1:2" ends up in
    // the offset and is refused as not a number.
    std::string_view rest = text.substr(secondColon + 1);

    if (area.size() != 1) {
        Refuse(text, area.empty() ? "the area is missing (X, B, W or D)"
                                  : "area '" + std::string(area) + "' must be one letter (X, B, W or D)");
    }
    // Only the length is checked. A letter such as 'w' passes here and is left for the driver to
    // refuse.
    r.area = area[0];

    if (type.empty()) Refuse(text, "the type name is missing (e.g. 4, 0, 4BIT, Lamp)");
    // ToDescriptor copies the name by its own length into a fixed field, so this limit must hold
    // for each Reference that reaches it.
    if (type.size() > TypeNameBytes) {
        Refuse(text, "type name '" + std::string(type) + "' is longer than 8 characters");
    }
    for (const char c : type) {
        // This also refuses spaces and non-ASCII bytes: where char is signed those bytes are
        // negative and fail the first test, elsewhere they fail the second.
        if (c <= ' ' || c > '~') Refuse(text, "type name '" + std::string(type) + "' holds a character that is not printable");
    }
    r.typeName = std::string(type);

    rest = TakeBitAndStation(r, text, rest);
    if (rest.empty()) Refuse(text, "the offset is missing");
    const auto offset = Number(rest);
    if (!offset) Refuse(text, "offset '" + std::string(rest) + "' is not a number");
    // 0xFFFFFFFF is itself refused because the driver takes it as "no number"; the highest offset
    // accepted is one below.
    if (*offset >= 0xFFFFFFFFul) Refuse(text, "offset " + std::string(rest) + " is out of range (0 to 4294967294)");
    r.offset = static_cast<uint32_t>(*offset);
    return r;
}

bool ClassicOfSameTable(const Reference& classic, std::string_view text)
{
    // With text known to be digits only, Number below cannot fail or see a 0x prefix, so its
    // result is dereferenced directly.
    if (classic.classic.empty() || !AllDigits(text) || text.front() != classic.classic.front()) return false;
    if (text.size() != ClassicShortDigits && text.size() != ClassicLongDigits) return false;
    const unsigned long number = *Number(text.substr(1));
    return number >= 1 && number <= (text.size() == ClassicShortDigits ? 9999 : ClassicLongHighest);
}

std::string ClassicMapping(const Reference& reference)
{
    const ClassicTable* table = ClassicTableOf(reference);
    if (table == nullptr) return {};
    // Bit and station are dropped from a copy, so the message shows just how the number maps, even
    // for "40001.3@2".
    Reference plain = reference;
    plain.bit.reset();
    plain.station.reset();
    return reference.classic + " is " + WithOffset(plain, reference.offset) + " (" + table->what + " " +
           std::to_string(reference.offset) + ")";
}

// An absent station becomes 0 and an absent bit becomes NoBit.
RegDescriptor ToDescriptor(const Reference& reference)
{
    RegDescriptor d;
    // Zeroing first leaves the bytes after a short type name, and any padding, as zeros.
    std::memset(&d, 0, sizeof d);
    d.area = static_cast<uint8_t>(reference.area);
    d.station = reference.station.value_or(0);
    d.bit = reference.bit.value_or(NoBit);
    d.offset = reference.offset;
    std::memcpy(d.typeName, reference.typeName.data(), reference.typeName.size());
    return d;
}

namespace {

// Writes the AREA:TYPE:OFFSET[.BIT][@STATION] form from the parsed parts, not from the typed text,
// so a classic reference comes out in generic form. The bit is kept from the reference, while
// offset and station are the caller's.
std::string Compose(const Reference& r, uint32_t offset, std::optional<unsigned> station)
{
    std::string text;
    text += r.area;
    text += ':';
    text += r.typeName;
    text += ':';
    text += std::to_string(offset);
    if (r.bit) text += "." + std::to_string(*r.bit);
    if (station) text += "@" + std::to_string(*station);
    return text;
}

}  // namespace

// Names a station only if the reference had one; WithStation adds one in any case.
std::string WithOffset(const Reference& reference, uint32_t offset)
{
    std::optional<unsigned> station;
    if (reference.station) station = *reference.station;
    return Compose(reference, offset, station);
}

std::string WithStation(const Reference& reference, unsigned station) { return Compose(reference, reference.offset, station); }

}  // namespace mbrtu::host
