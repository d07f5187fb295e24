/*
 * Turns the argument list into a set of options, or into a help or error outcome. ParseCommandLine
 * walks the arguments once: flags are set on the spot, while the other options take the next
 * argument as their value, which is converted strictly and checked before it is stored. Rules that
 * tie options together are checked after the loop, so they hold in whatever order the options
 * came. The first error ends the parsing and supplies the message.
 */
#include "sim/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "sim/rtu_frames.h"

namespace mbrtu::sim {
namespace {

// A raw string, so the backslashes of the escapes are printed as they stand. The limits and
// defaults in it are plain text, not taken from the constants: a change to HighestBaud,
// DefaultLateMs or the list of fault kinds has to be made here by hand as well.
constexpr std::string_view Help = R"help(usage: mbrtu-sim [OPTIONS]

A Modbus RTU slave on a pseudo-terminal, built on libmodbus. It opens a new
pty pair, puts both ends in raw mode, discards anything pending, prints the
path of the terminal to open (e.g. /dev/pts/7) on the first line of standard
output, and serves requests until it is stopped. With --tcp it listens on a
TCP port instead and prints tcp:HOST:PORT as bound.

Options:
  --stations LIST     station numbers to serve, 1 to 247: numbers and ranges
                      separated by commas, e.g. 1,2,17 or 1-4,9 (default 1)
  --link PATH         also make PATH a symlink to the terminal (an existing
                      symlink there is replaced), removed on exit; e.g.
                      $WINEPREFIX/dosdevices/com5 for Wine's COM5
  --requests N        exit after N requests
  --seconds S         exit after S seconds (decimals allowed)
  --log               write each request and answer in hex to standard error
  -h, --help          show this text

The line:
  --baud N            the line speed the simulator assumes, in bit/s, 50 to
                      4000000 (default 19200); used by --pace
  --pace              behave like a serial line at --baud: a character takes
                      11 bits; a request is taken to arrive at that pace (its
                      last byte N characters after its first), the answer
                      starts after 3.5 characters of silence (1.75 ms above
                      19200 bit/s) and its bytes are written one by one as
                      each would arrive; logged as "line (pace ...)"
  --echo              send every received byte back as it arrives, before
                      the answer, as a 2-wire RS-485 adapter with local echo
                      does; logged as "echo" lines
  --min-gap MS        a request that arrives less than MS milliseconds
                      (decimals allowed) after the last byte of the last
                      answer gets no answer and is not carried out nor
                      counted, as on a device still turning its transceiver
                      around; logged as "rx ... (too soon ...)"
  --map-size N        serve entries 0 to N-1 of every table (1 to 65536) and
                      stay silent, as many devices do, on a request that
                      reaches entry N or beyond (instead of exception 2); it
                      is carried out on nothing but counted; logged as
                      "-- (outside the map ...)"
  --tcp [HOST:]PORT   listen on TCP (HOST default 127.0.0.1, a name or an
                      address, IPv6 in brackets; PORT 0 for any free port)
                      instead of a terminal; RTU frames pass unchanged,
                      CRC included (this is not Modbus TCP). One master at a
                      time: a new connection replaces the old one; logged
                      as "tcp (connected ...)" and "tcp (disconnected)"

Functions served: 1, 2, 3, 4 (read coils, discrete inputs, holding and input
registers), 5, 6, 15, 16 (write coils and holding registers), 8, 17 and 43/14
(below), and what else libmodbus 3.1 answers (0x16, 0x17); any other
function gets exception 1.
Every table of every station has 65536 entries; reads past the end get
exception 2, quantities beyond the standard limits (2000 bits, 125 registers
read; 1968 coils, 123 registers written) exception 3.

Initial contents of station s (the same formulas as sim/initial_contents.h):
  holding register r   (r * 7 + s) & 0xFFFF
  input register r     ~(r * 7 + s) & 0xFFFF
  coil c               1 when (c * 3 + s) % 5 == 0
  discrete input c     1 when (c + s) % 3 == 0

Who the station is (function 43, MEI type 14, read device identification):
  --identity VENDOR,PRODUCT,REVISION[,URL,NAME,MODEL]
                      the basic objects 0-2 (vendor name, product code,
                      revision) and the regular ones 3-5 (vendor URL,
                      product name, model name), the same for every station;
                      \xNN in a field is any byte (\x2c a comma, \x00 a
                      NUL, \x1b an escape), \\ a backslash; an empty URL,
                      NAME or MODEL is an object the station does not
                      have. Read codes 1 (basic), 2 (regular), 3 (extended)
                      and 4 (one object) are served; "more follows" is set when the next object
                      does not fit the 253 bytes of one reply. Without
                      --identity function 43 gets exception 1 (illegal
                      function)
  --identity-object ID=TEXT
                      one more object, ID 3 to 255 (decimal or 0x..), e.g.
                      6=pump-control (user application name) or
                      0x80=serial-1234 (an extended object), escapes as in
                      --identity; may be repeated
  --identity-chunk N  at most N objects in one reply, so that even short
                      objects come with "more follows" over several replies
  Objects are at most 244 bytes long. Function 17 (report server ID)
  answers the station number as the ID, the run indicator on (FF) and the
  basic objects separated by spaces as text ("mbrtu-sim" without
  --identity).

Diagnostics (function 8), per station: subfunction 00 echoes the request
(any data length), 01 and 0A echo it and clear the counters, 0B to 0F read
them: 0B bus messages (every frame on the line, for any station), 0C bus
communication errors (frames with a bad CRC or cut off), 0D exception
answers sent, 0E server messages (requests to the station and broadcasts),
0F no response (broadcasts, silent and drop faults). A request is counted
before it is answered, so a counter read counts itself. Other subfunctions
get exception 1. A frame under --min-gap is not heard and not counted.

Requests: a request is a frame with a good CRC for a served station. Frames
with a bad CRC and frames for other stations are dropped without an answer
(and are not counted); the next request is served normally. Broadcasts
(station 0) are carried out on every served station, never answered and not
counted.

Faults, each on every K-th request (the K-th, 2K-th, ...; K >= 1):
  --fault KIND:K            KIND is one of the names below; or, the same,
  --KIND-every K            e.g. --silent-every 3
    drop            with --tcp only: the connection is closed instead of
                    answering, and the request is not carried out; the
                    next connection is served as before
    silent          no answer, and the request is not carried out
    exception       answer with exception --exception-code (default 4,
                    server device failure); the request is not carried out
    wrong-function  the answer carries another function code (1<->2, 3<->4,
                    5<->6, 15<->16, others +1; the exception flag kept) and
                    a CRC that matches it
    wrong-station   the answer names the next station (247 -> 1), with a
                    CRC that matches it
    bad-count       a read's answer (functions 1 to 4) counts one byte more
                    than it carries, with a CRC that matches it
    bad-crc         the answer's last CRC byte is inverted
    short           the answer is sent without its two CRC bytes
    noise           three bytes 00 FF 55 are sent just before the answer
    late            the answer is sent --late-ms milliseconds late
                    (default 1000); the request is carried out at once
    bad-echo        with --echo only: the last byte of the request's echo
                    is inverted; the request is answered as usual
  --exception-code C        the exception fault's code, 1 to 255
  --late-ms MS              the late fault's delay in milliseconds
  --fault-stations LIST     the faults of answers (all but bad-echo) fall
                            only on requests to these stations, as --stations
                            lists them; the count of requests is unchanged
  --silent-functions LIST   function codes (1 to 127, decimal or 0x..,
                            separated by commas, e.g. 43,17) the stations
                            (those of --fault-stations, else every one) do
                            not know, as a device that stays silent on them:
                            no answer, nothing carried out, counted as no
                            response; not knowing its layout, the station
                            takes such a request to end only at the line's
                            silence (50 ms), so a request that follows
                            sooner is lost with it; logged as "--"
When several faults fall on one request they act in the order listed: drop
wins over all, then silent, exception replaces the answer, the rest combine.

Exit status: 0 after a signal (SIGINT, SIGTERM), --requests or --seconds;
1 when the terminal or the TCP port cannot be set up; 2 for a bad command
line.
)help";

// Reads the whole text as one number or gives nothing. from_chars skips no leading blanks, takes
// no plus sign and reports a value too large for T; the comparison with end turns down leftovers,
// as in 12x. For an unsigned T a minus sign fails as well. For double, inf and nan are read as
// numbers, so the callers have to test for them.
template <typename T>
std::optional<T> Number(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// Parses a list such as 1-4,9 into ascending station numbers without repeats. The first bad item
// ends it with no list, and error names the option it was called for. An empty text or a trailing
// comma leaves an empty item, which is not a number and fails.
std::optional<std::vector<uint8_t>> StationList(std::string_view option, std::string_view text, std::string& error)
{
    std::vector<uint8_t> stations;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto first = Number<unsigned>(item.substr(0, dash));
        // A single number is treated as a range of one. In 5- the part after the dash is empty, in
        // -5 the part before it, and either one fails as a number.
        const auto last = dash == std::string_view::npos ? first : Number<unsigned>(item.substr(dash + 1));
        if (!first || !last) {
            error = std::string(option) + ": '" + std::string(item) + "' is not a station number or range (e.g. 1,2,17 or 1-4)";
            return std::nullopt;
        }
        // With first not above last, testing the low end of one and the high end of the other
        // bounds the whole range. 0-4, 240-250 and 3-1 are all refused, and the narrowing to a
        // byte below loses nothing.
        if (*first < 1 || *last > HighestSlaveStation || *first > *last) {
            error = std::string(option) + ": '" + std::string(item) + "' is outside 1 to 247 or runs backwards";
            return std::nullopt;
        }
        for (unsigned s = *first; s <= *last; ++s) stations.push_back(static_cast<uint8_t>(s));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // unique drops only equal neighbours, so the list has to be sorted first: 3,1-3 is collected
    // as 3, 1, 2, 3, sorted to 1, 2, 3, 3 and cut to 1, 2, 3.
    std::sort(stations.begin(), stations.end());
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
    return stations;
}

// Function codes separated by commas, each decimal or 0x.., 1 to 127 (the
// top bit marks an exception answer).
std::optional<std::vector<uint8_t>> FunctionList(std::string_view text, std::string& error)
{
    std::vector<uint8_t> functions;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // from_chars does not know the 0x prefix: even in base 16 it would read the 0 and stop at
        // the x. The prefix is therefore taken off by hand, and 0x2B gives 43.
        const bool hex = item.starts_with("0x") || item.starts_with("0X");
        std::optional<unsigned> code;
        if (hex) {
            unsigned value = 0;
            const std::string_view digits = item.substr(2);
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
            // code stays unset for a bare 0x or for leftovers after the digits, so the one check
            // below reports malformed and out-of-range items alike.
            if (!digits.empty() && ec == std::errc{} && ptr == digits.data() + digits.size()) code = value;
        } else {
            code = Number<unsigned>(item);
        }
        if (!code || *code < 1 || *code > 127) {
            error = "--silent-functions: '" + std::string(item) + "' is not a function code from 1 to 127 (e.g. 43,17)";
            return std::nullopt;
        }
        functions.push_back(static_cast<uint8_t>(*code));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Unlike the station lists, this one keeps the order and the repeats as typed.
    return functions;
}

// The fault kind named by an option of the form --KIND-every.
std::string_view EveryKind(std::string_view option)
{
    constexpr std::string_view suffix = "-every";
    // --silent-every has 14 characters; less 2 in front and 6 behind, the 6 of silent remain. The
    // size is tested because in --every, with 7 characters, the prefix and the suffix share a
    // dash, and 7 - 2 - 6 would wrap around as an unsigned length.
    if (option.size() <= 2 + suffix.size() || !option.starts_with("--") || !option.ends_with(suffix)) return {};
    return option.substr(2, option.size() - 2 - suffix.size());
}

// Says whether the next argument belongs to this option. A new option with a value needs its name
// here and a branch in ParseCommandLine: without the name it is reported as unknown, and without
// the branch it ends up in the last one, which takes it for a fault.
bool TakesValue(std::string_view option)
{
    for (std::string_view o : {"--stations", "--link", "--requests", "--seconds", "--exception-code", "--late-ms", "--fault",
                               "--fault-stations", "--baud", "--min-gap", "--map-size", "--tcp", "--identity",
                               "--identity-object", "--identity-chunk", "--silent-functions"}) {
        if (option == o) return true;
    }
    return FaultKindNamed(EveryKind(option)).has_value();
}

// [HOST:]PORT, HOST an IPv6 address in brackets or anything else up to the last colon.
bool TcpAddress(std::string_view text, Options& o)
{
    std::string_view port = text;
    // The last colon is the one that counts, since an IPv6 address has colons of its own:
    // [::1]:5020 splits into [::1] and 5020. With no colon the whole text is the port and the host
    // keeps its default.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        std::string_view host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        // Brackets come off only as a pair, so one left over, as in [::1:5020, is refused here, as
        // is an empty host, as in :5020 or []:5020.
        if (host.empty() || host.find_first_of("[]") != std::string_view::npos) return false;
        o.tcpHost = host;
    }
    const auto n = Number<unsigned>(port);
    if (!n || *n > 65535) return false;
    o.tcpPort = *n;
    return true;
}

}  // namespace

std::string_view HelpText() { return Help; }

// Given twice, an option with a single value or a list keeps the last one, while faults are kept
// per kind and identity objects per id. The outcome is set only for help and errors; a good
// command line returns it as it was initialized.
ParsedCommandLine ParseCommandLine(std::span<const char* const> args)
{
    ParsedCommandLine result;
    Options& o = result.options;
    // Gives back a copy of the result, so a caller can return it directly. The message is taken by
    // value because some callers pass result.error itself, the string that is then assigned.
    auto fail = [&](std::string message) {
        result.outcome = ParsedCommandLine::Outcome::Error;
        result.error = std::move(message);
        return result;
    };

    bool stationsGiven = false;
    // The identity's own Given() cannot stand in for this flag, because --identity-object fills
    // the same list.
    bool identityGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view option = args[i];
        // Help ends the parsing at once, so mistakes after it go unreported, while one before it
        // has already returned an error. As the value of another option, as in --stations --help,
        // it is not seen here.
        if (option == "-h" || option == "--help") {
            result.outcome = ParsedCommandLine::Outcome::Help;
            return result;
        }
        // These take no value and have to be handled before TakesValue, which does not list them.
        if (option == "--log" || option == "--pace" || option == "--echo") {
            (option == "--log" ? o.log : option == "--pace" ? o.pace : o.echo) = true;
            continue;
        }
        // Asked before looking for a value, so a mistyped last option is reported as unknown and
        // not as lacking its value.
        if (!TakesValue(option)) {
            // substr gives an empty view for an empty argument, where reading its first character
            // would be out of bounds; such an argument is reported as unexpected.
            if (option.substr(0, 1) == "-") return fail("unknown option '" + std::string(option) + "' (see --help)");
            return fail("unexpected argument '" + std::string(option) + "' (see --help)");
        }
        if (i + 1 >= args.size()) return fail(std::string(option) + " needs a value (see --help)");
        // Stepping past the value here keeps it from being read as an option, even when it begins
        // with a dash: --min-gap -1 reaches the range check and fails there.
        const std::string_view value = args[++i];
        const std::string name(option);

        if (option == "--stations") {
            auto stations = StationList(option, value, result.error);
            if (!stations) return fail(result.error);
            o.stations = std::move(*stations);
            stationsGiven = true;
        } else if (option == "--fault-stations") {
            auto stations = StationList(option, value, result.error);
            if (!stations) return fail(result.error);
            o.faultStations = std::move(*stations);
        } else if (option == "--link") {
            if (value.empty()) return fail("--link needs a path");
            o.link = value;
        } else if (option == "--requests") {
            const auto n = Number<uint64_t>(value);
            if (!n || *n == 0) return fail("--requests: '" + std::string(value) + "' is not a whole number of at least 1");
            o.requests = *n;
        } else if (option == "--seconds") {
            const auto s = Number<double>(value);
            // The test for a finite number is what stops nan, for which both comparisons are
            // false. The upper bound is 1e7 seconds, about 115 days.
            if (!s || !std::isfinite(*s) || *s <= 0 || *s > 1e7)
                return fail("--seconds: '" + std::string(value) + "' is not a positive number of seconds");
            o.seconds = *s;
        } else if (option == "--exception-code") {
            const auto c = Number<unsigned>(value);
            if (!c || *c < 1 || *c > 255)
                return fail("--exception-code: '" + std::string(value) + "' is not a code from 1 to 255");
            o.faults.exceptionCode = static_cast<uint8_t>(*c);
        } else if (option == "--late-ms") {
            const auto ms = Number<unsigned>(value);
            if (!ms || *ms > 3'600'000)
                return fail("--late-ms: '" + std::string(value) + "' is not a delay in milliseconds (0 to 3600000)");
            o.faults.lateMs = *ms;
        } else if (option == "--baud") {
            const auto n = Number<unsigned>(value);
            if (!n || *n < LowestBaud || *n > HighestBaud)
                return fail("--baud: '" + std::string(value) + "' is not a line speed from 50 to 4000000 bit/s");
            o.baud = *n;
        } else if (option == "--min-gap") {
            const auto ms = Number<double>(value);
            // A gap of 0 is accepted, unlike a duration of 0 for --seconds.
            if (!ms || !std::isfinite(*ms) || *ms < 0 || *ms > 3'600'000)
                return fail("--min-gap: '" + std::string(value) + "' is not a gap in milliseconds (0 to 3600000)");
            o.minGapMs = *ms;
        } else if (option == "--silent-functions") {
            auto functions = FunctionList(value, result.error);
            if (!functions) return fail(result.error);
            o.silentFunctions = std::move(*functions);
        } else if (option == "--map-size") {
            const auto n = Number<uint32_t>(value);
            // This is a number of entries, not the highest address: 100 serves 0 to 99. The full
            // 65536 does not fit 16 bits, hence the wider type.
            if (!n || *n == 0 || *n > TableEntries)
                return fail("--map-size: '" + std::string(value) + "' is not a number of entries from 1 to 65536");
            o.mapSize = *n;
        } else if (option == "--identity") {
            // Adds to the objects that --identity-object may already have stored. A field given
            // here replaces an earlier object of the same number, but an empty URL, NAME or MODEL
            // is skipped and does not remove one.
            if (!ParseIdentity(value, o.identity, result.error)) return fail(result.error);
            identityGiven = true;
        } else if (option == "--identity-object") {
            if (!ParseIdentityObject(value, o.identity, result.error)) return fail(result.error);
        } else if (option == "--identity-chunk") {
            const auto n = Number<unsigned>(value);
            // 0 is refused because in the identity it means as many as fit; the check after the
            // loop also takes any other value as the sign that this option was given.
            if (!n || *n < 1 || *n > 255)
                return fail("--identity-chunk: '" + std::string(value) + "' is not a number of objects from 1 to 255");
            o.identity.chunk = *n;
        } else if (option == "--tcp") {
            if (!TcpAddress(value, o))
                return fail("--tcp: '" + std::string(value) +
                            "' is not [HOST:]PORT with PORT from 0 to 65535 (e.g. 5020 or 127.0.0.1:0)");
            o.tcp = true;
        } else {
            // --fault KIND:K or --KIND-every K
            std::string_view kindName;
            // Both spellings end in the same two variables. --fault silent:3 is split at the
            // colon, while --silent-every 3 takes the kind from the option and the whole value as
            // the period.
            std::string_view every = value;
            if (option == "--fault") {
                // Splitting at the first colon is enough, as no kind has one in its name;
                // silent:3:4 leaves 3:4, which then fails as a number.
                const std::size_t colon = value.find(':');
                if (colon == std::string_view::npos)
                    return fail("--fault: '" + std::string(value) + "' is not KIND:K (e.g. silent:3)");
                kindName = value.substr(0, colon);
                every = value.substr(colon + 1);
            } else {
                kindName = EveryKind(option);
            }
            const auto kind = FaultKindNamed(kindName);
            // Reached only by --fault, since TakesValue has already looked up the kind of a
            // --KIND-every option.
            if (!kind) return fail(name + ": unknown fault '" + std::string(kindName) + "' (see --help for the kinds)");
            const auto k = Number<uint32_t>(every);
            // 0 is refused because in the plan it stands for a fault that never falls.
            if (!k || *k == 0) return fail(name + ": '" + std::string(every) + "' is not a whole number of at least 1");
            o.faults.Set(*kind, *k);
        }
    }
    if (!stationsGiven) o.stations = {1};
    // Only --identity supplies the basic objects 0 to 2, which a station has to have, so an object
    // or a chunk size without it is an error.
    if (!identityGiven && (o.identity.Given() || o.identity.chunk != 0))
        return fail("--identity-object and --identity-chunk add to --identity, which is missing");
    // The link is made to the line's name, which for TCP is an address and not a path.
    if (o.tcp && !o.link.empty()) return fail("--link makes a link to a terminal; there is none with --tcp");
    // A period other than 0 shows that the fault was asked for: 0 is the initial value, and the
    // loop above never stores it.
    if (!o.tcp && o.faults.every[static_cast<std::size_t>(FaultKind::Drop)] != 0)
        return fail("the drop fault needs --tcp: a terminal cannot be dropped and taken again");
    // This fault changes the echo alone, so without an echo it would have nothing to act on.
    if (!o.echo && o.faults.every[static_cast<std::size_t>(FaultKind::BadEcho)] != 0)
        return fail("the bad-echo fault needs --echo");
    return result;
}

}  // namespace mbrtu::sim
