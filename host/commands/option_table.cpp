// Every option of the host: what it is called, which commands it serves,
// what the help says of it, its default and how it sets the settings.
#include "host/commands/option_table.h"

#include <algorithm>
#include <charconv>

#include "host/base/errors.h"
#include "host/base/reference.h"
#include "host/binding/device.h"
#include "host/values/byte_order.h"
#include "host/values/value_notation.h"
#include "host/values/values.h"

namespace mbrtu::host {
namespace {

// The words of an option whose value is one of a few.
template <typename T>
struct Word {
    const char* word;
    T value;
};

constexpr Word<OutputFormat> FormatWords[] = {
    {"table", OutputFormat::Table}, {"csv", OutputFormat::Csv}, {"json", OutputFormat::Json}, {"jsonl", OutputFormat::Jsonl}};
// Parity is written in either letter case.
constexpr Word<Parity> ParityWords[] = {{"N", Parity::None}, {"E", Parity::Even}, {"O", Parity::Odd}};
constexpr Word<RtsPolarity> PolarityWords[] = {{"high", RtsPolarity::High}, {"low", RtsPolarity::Low}};

template <typename T, std::size_t N>
std::vector<std::string> WordsOf(const Word<T> (&words)[N])
{
    std::vector<std::string> list;
    for (const Word<T>& w : words) list.emplace_back(w.word);
    return list;
}

template <typename T, std::size_t N>
std::string WordFor(const Word<T> (&words)[N], T value)
{
    for (const Word<T>& w : words) {
        if (w.value == value) return w.word;
    }
    return "?";
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

template <typename T, std::size_t N>
T Chosen(const GivenOption& given, std::string_view text, const Word<T> (&words)[N], bool anyCase = false)
{
    for (const Word<T>& w : words) {
        if (anyCase ? SameIgnoringCase(text, w.word) : text == w.word) return w.value;
    }
    FailBadInput(std::string(given.name) + " is " + WordList(WordsOf(words)) + ", not '" + std::string(text) + "'");
}

std::vector<std::string> ByteOrderWords()
{
    std::vector<std::string> words;
    for (const ByteOrder order : AllByteOrders) words.emplace_back(ByteOrderName(order));
    return words;
}

std::vector<std::string> TypeWords()
{
    std::vector<std::string> words;
    for (const NamedValueType& t : ValueTypeWords) {
        words.push_back(t.type == ValueType::Str ? std::string(StringTypePrefix) + "N" : t.word);
    }
    return words;
}

// scan's sweeps: "9600,19200" and "N,E,O"; every other command takes one value.
template <typename T, typename Parse>
std::vector<T> ListOf(std::string_view text, Parse parse)
{
    std::vector<T> values;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        values.push_back(parse(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return values;
}

// Milliseconds with decimals as people write them: 0, 1.75, 0.5.
std::string MillisecondsText(double ms)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, ms);
    return error == std::errc{} ? std::string(text, end) : std::string("?");
}

constexpr CommandSet Every = CommandSet::Every();
using enum CommandId;

// The rows in the order the help explains them: the line, the device, the
// output (every command's), then each command's own.
constexpr OptionRow Rows[] = {
    // The port and the line.
    {.name = "--port",
     .value = "PATH",
     .serves = Every,
     .help = "serial port (/dev/ttyUSB0, COM3), or tcp:HOST:PORT for a serial device server that passes RTU frames "
             "unchanged (CRC included; not Modbus TCP), where a lost connection fails that access and is opened again "
             "before the next; without it the host starts mbrtu-sim on a pseudo-terminal, serving stations 1 to 16 and "
             "the --station, and talks to it",
     .apply = [](Invocation& i, const GivenOption& g) { i.options.port = g.Text("a path"); },
     .file = true},
    {.name = "--baud",
     .value = "N",
     .serves = Every,
     .help = "line speed; scan takes a comma-separated list and tries each with each --parity",
     .defaultText = [](const Options& d) { return std::to_string(d.line.baud); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             Options& o = i.options;
             o.scanBauds = ListOf<uint32_t>(g.text, [&](std::string_view one) {
                 return static_cast<uint32_t>(g.Integer(one, 50, 4000000));
             });
             o.line.baud = o.scanBauds.front();
             o.line.framingGiven = true;
             if (o.scanBauds.size() == 1) o.scanBauds.clear();
         },
     .more = "Through a tcp: serial server --baud, --parity, --data-bits and --stop-bits do not reach the device (its "
             "serial side is set on the server): given, they draw a note, and a scan sweep of them is refused (exit 2)."},
    {.name = "--parity",
     .value = "N|E|O",
     .serves = Every,
     .help = "parity ({choices}, either case); scan takes a comma-separated list",
     .defaultText = [](const Options& d) { return WordFor(ParityWords, d.line.parity); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             Options& o = i.options;
             o.scanParities = ListOf<Parity>(g.text, [&](std::string_view one) { return Chosen(g, one, ParityWords, true); });
             o.line.parity = o.scanParities.front();
             o.line.framingGiven = true;
             if (o.scanParities.size() == 1) o.scanParities.clear();
         },
     .choices = [] { return WordsOf(ParityWords); }},
    {.name = "--data-bits",
     .value = "N",
     .serves = Every,
     .help = "data bits, 5 to 8",
     .defaultText = [](const Options& d) { return std::to_string(d.line.dataBits); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             i.options.line.dataBits = static_cast<int>(g.Integer(5, 8));
             i.options.line.framingGiven = true;
         }},
    {.name = "--stop-bits",
     .value = "N",
     .serves = Every,
     .help = "stop bits, 1 or 2",
     .defaultText = [](const Options& d) { return std::to_string(d.line.stopBits); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             i.options.line.stopBits = static_cast<int>(g.Integer(1, 2));
             i.options.line.framingGiven = true;
         }},
    {.name = "--rs485",
     .serves = Every,
     .help = "the port's RS-485 mode, RTS raised while sending",
     .apply = [](Invocation& i, const GivenOption&) { i.options.line.rs485 = true; }},
    // Line timing and RS-485 adapters.
    {.name = "--frame-gap",
     .value = "auto|MS",
     .serves = Every,
     .help = "least silence before each request, after the previous frame's last byte; auto: 3.5 characters at --baud "
             "(1.75 ms above 19200)",
     .defaultText =
         [](const Options&) { return std::string("auto on a real serial port, off on a pseudo-terminal and over tcp:"); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             LineSettings& line = i.options.line;
             line.frameGap = g.text == "auto" ? FrameGap::Auto : FrameGap::Fixed;
             if (line.frameGap == FrameGap::Fixed) line.frameGapMs = g.Milliseconds();
         },
     .choices = [] { return std::vector<std::string>{"auto"}; }},
    {.name = "--turnaround",
     .value = "MS",
     .serves = Every,
     .help = "least silence after a reply, from its last byte, before the next request",
     .defaultText = [](const Options& d) { return MillisecondsText(d.line.turnaroundMs); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.line.turnaroundMs = g.Milliseconds(); }},
    {.name = "--rts-polarity",
     .value = "high|low",
     .serves = Every,
     .help = "with --rs485: the RTS level while sending",
     .defaultText = [](const Options& d) { return WordFor(PolarityWords, d.line.rtsPolarity); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             i.options.line.rtsPolarity = Chosen(g, g.text, PolarityWords);
             i.options.line.rtsGiven = true;
         },
     .choices = [] { return WordsOf(PolarityWords); }},
    {.name = "--rts-delay-before",
     .value = "US",
     .serves = Every,
     .help = "with --rs485: RTS raised that many microseconds before the first bit (whole milliseconds in the kernel)",
     .defaultText = [](const Options& d) { return std::to_string(d.line.rtsDelayBeforeUs); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             i.options.line.rtsDelayBeforeUs = static_cast<uint32_t>(g.Integer(0, 1000000));
             i.options.line.rtsGiven = true;
         }},
    {.name = "--rts-delay-after",
     .value = "US",
     .serves = Every,
     .help = "with --rs485: RTS held that many microseconds after the last bit (whole milliseconds in the kernel)",
     .defaultText = [](const Options& d) { return std::to_string(d.line.rtsDelayAfterUs); },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             i.options.line.rtsDelayAfterUs = static_cast<uint32_t>(g.Integer(0, 1000000));
             i.options.line.rtsGiven = true;
         }},
    {.name = "--echo",
     .serves = Every,
     .help = "the adapter sends every request back: read and check it before the reply; a difference fails the attempt",
     .apply = [](Invocation& i, const GivenOption&) { i.options.line.echo = true; }},
    {.name = "--timeout",
     .value = "MS",
     .serves = Every,
     .help = "how long a reply may take",
     .defaultText = [](const Options& d) { return std::to_string(d.line.timeoutMs); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.line.timeoutMs = static_cast<int>(g.Integer(1, 60000)); }},

    // The driver and the device object.
    {.name = "--model",
     .value = "NAME",
     .serves = Every,
     .help = "the device's model name, which picks the family by its prefix: Haiwell, TianHong, Emerson, megmeet, or "
             "generic",
     .defaultText = [](const Options& d) { return "\"" + d.model + "\", generic; --one-based: \"" + OneBasedModelName + "\""; },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.model = std::string(g.text); },
     .more = "A name within a few letters of one the driver recognises gets a warning naming it."},
    {.name = "--one-based",
     .serves = Every,
     .help = "number generic registers from 1: the host names the model by which the driver does so",
     .apply = [](Invocation& i, const GivenOption&) { i.options.oneBased = true; }},
    {.name = "--station",
     .value = "N",
     .serves = Every,
     .help = "default station, 1-254; 0 broadcasts a write",
     .defaultText = [](const Options& d) { return std::to_string(d.station); },
     .apply = [](Invocation& i,
                 const GivenOption& g) { i.options.station = static_cast<int>(g.Integer(BroadcastStation, HighestStation)); }},
    {.name = "--retries",
     .value = "N",
     .serves = Every,
     .help = "timed-out attempts before an exchange gives up",
     .defaultText = [](const Options& d) { return std::to_string(d.retries) + "; scan: 1"; },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             i.options.retries = static_cast<int>(g.Integer(1, 100));
             i.options.retriesGiven = true;
         }},
    {.name = "--driver",
     .value = "PATH",
     .serves = Every,
     .help = "the driver library",
     .defaultText =
         [](const Options&) {
             return std::string("the first found of the installed plugin folder ../lib/<multiarch>/mbrtu/ from the host's "
                                "bin/ (Linux), beside the host, and the build tree's ../driver/");
         },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.driver = std::string(g.text); },
     .more = "An installed host so loads the packaged driver whatever lies beside it (libmbrtu.so, or mbrtu.dll on "
             "Windows, where there is no plugin folder); FILES shows the folder. --version names the one found.",
     .file = true},
    {.name = "--sim",
     .value = "PATH",
     .serves = Every,
     .help = "the simulator to start when no --port is given",
     .apply = [](Invocation& i, const GivenOption& g) { i.options.simulator = std::string(g.text); },
     .file = true},

    // Formats, the trace, help and version.
    {.name = "--format",
     .value = "F",
     .serves = Every,
     .help = "how results are written, {choices}; csv, json and jsonl give a row per value: time, round, station, "
             "reference, type, value, failed, failure",
     .defaultText = [](const Options& d) { return WordFor(FormatWords, d.format); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.format = Chosen(g, g.text, FormatWords); },
     .more = "With --tags the rows carry name and unit too. A text cell that a spreadsheet would take for a formula "
             "(beginning with =, +, -, @, a tab or a carriage return) is written after an apostrophe, so it opens as "
             "text; numbers stay numbers.",
     .choices = [] { return WordsOf(FormatWords); }},
    {.name = "--trace",
     .serves = Every,
     .help = "every frame sent and received, in hex with times and the gap since the frame before, on stderr",
     .apply = [](Invocation& i, const GivenOption&) { i.options.trace = true; }},
    {.name = "--trace-file",
     .value = "PATH",
     .serves = Every,
     .help = "every frame as one JSON object a line: time, gap, direction, bytes, verdict, station, access, request and "
             "attempt",
     .apply = [](Invocation& i, const GivenOption& g) { i.options.traceFile = g.Text("a path"); },
     .file = true},
    {.name = "--help",
     .serves = Every,
     .help = "the help: all of it, or with a COMMAND (or help COMMAND) that command's",
     .apply = [](Invocation& i, const GivenOption&) { i.help = true; },
     .shortName = 'h'},
    {.name = "--version",
     .serves = Every,
     .help = "the version, and the driver found with its PLC_Init export",
     .apply = [](Invocation& i, const GivenOption&) { i.version = true; },
     .more = "Exit status 3 when there is no usable driver."},
    // What the build makes the man page's option list and the completion with.
    {.name = "--generate",
     .value = "man-options|complete-bash",
     .serves = Every,
     .apply = [](Invocation& i, const GivenOption& g) { i.generate = std::string(g.text); },
     .hidden = true},

    // Value types and byte orders.
    {.name = "--type",
     .value = "T",
     .serves = {Read, Write, Poll, Parse},
     .help = "the value type, {choices}; bcd is four digits a register, u64, i64 and f64 take four registers, str:N "
             "N registers of two ASCII characters",
     .defaultText =
         [](const Options&) { return std::string(TypeName(ValueType::U16)) + "; " + TypeName(ValueType::U32) + " in area D"; },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             const auto spec = ParseValueTypeName(g.text);
             if (!spec) FailBadInput(std::string(g.name) + " is " + ValueTypeList() + ", not '" + std::string(g.text) + "'");
             i.options.type = spec->type;
             i.options.stringRegisters = spec->stringRegisters;
         },
     .more = "See VALUE TYPES AND BYTE ORDERS.",
     .choices = TypeWords},
    {.name = "--order",
     .value = "O",
     .serves = {Read, Write, Poll, Check, Parse},
     .help = "byte order of 32- and 64-bit values, A the most significant byte: {choices}",
     .defaultText = [](const Options&) { return std::string(ByteOrderName(Layout{}.order)) + ", high register first"; },
     .apply =
         [](Invocation& i, const GivenOption& g) {
             i.options.order = ParseByteOrder(g.text);
             if (!i.options.order)
                 FailBadInput(std::string(g.name) + " is " + WordList(ByteOrderWords()) + ", not '" + std::string(g.text) +
                              "'");
         },
     .more = "For check, the order of the tags whose order column is empty.",
     .choices = ByteOrderWords},
    {.name = "--swap-words",
     .serves = {Read, Write, Poll, Check, Parse},
     .help = "the same as --order CDAB",
     .apply = [](Invocation& i, const GivenOption&) { i.options.swapWords = true; }},
    {.name = "--all-orders",
     .serves = {Read, Parse},
     .help = "each value in all four byte orders side by side (u32, i32 and f32 without a --type)",
     .apply = [](Invocation& i, const GivenOption&) { i.options.allOrders = true; }},

    // Rounds and their interval.
    {.name = "--interval",
     .value = "MS",
     .serves = {Write, Poll},
     .help = "the time between a poll's rounds, or between the writes of write --times",
     .defaultText = [](const Options& d) { return std::to_string(d.intervalMs); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.intervalMs = static_cast<int>(g.Integer(0, 3600000)); }},
    {.name = "--times",
     .value = "N",
     .serves = {Write, Poll},
     .help = "how many rounds a poll makes, or how many times write makes its write",
     .defaultText = [](const Options&) { return std::string("poll: until interrupted; write: once"); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.times = static_cast<int>(g.Integer(1, 100000000)); }},
    {.name = "--quiet",
     .serves = {Write, Poll},
     .help = "no line per round, only the closing count on stderr (a poll's good replies are then counted, not timed)",
     .apply = [](Invocation& i, const GivenOption&) { i.options.quiet = true; }},

    // The probe, the sweep and the identification.
    {.name = "--probe",
     .value = "REF",
     .serves = {Scan},
     .help = "the reference to read from each station, without @STATION (each station's number is put there)",
     .defaultText = [](const Options&) { return std::string("the family's first holding register"); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.probe = g.Text("a reference, e.g. W:4:0"); }},
    {.name = "--ident",
     .serves = {Scan},
     .help = "each answering station's vendor and product (function 43)",
     .apply = [](Invocation& i, const GivenOption&) { i.options.scanIdent = true; }},

    // Tag lists and where their rows and page go.
    {.name = "--tags",
     .value = "FILE",
     .serves = {Read, Poll, Check},
     .help = "the tags of a list (CSV: name,reference,type,order)",
     .apply = [](Invocation& i, const GivenOption& g) { i.options.tags = g.Text("a file"); },
     .more = "See TAGS AND TYPED REFERENCES.",
     .file = true},
    {.name = "--wide",
     .serves = {Poll},
     .help = "one row per round, a column per tag (with --format csv)",
     .apply = [](Invocation& i, const GivenOption&) { i.options.wide = true; },
     .more = "The columns are time, round, one per tag (named by the tag, or by the reference without a list) and "
             "failed, the names of the tags whose reading failed, their cells left empty."},
    {.name = "--output",
     .value = "FILE",
     .serves = {Read, Poll, Check},
     .help = "rows appended to FILE (CSV, or jsonl), the header only when the file is new, flushed each round",
     .apply = [](Invocation& i, const GivenOption& g) { i.options.outputFile = g.Text("a file"); },
     .more = "A poll that is stopped, crashes or loses its line leaves every finished round in the file. A file whose "
             "header names other columns is refused. A write that fails ends the command with exit status 3; a poll "
             "first prints its closing count.",
     .file = true},
    {.name = "--report",
     .value = "FILE",
     .serves = {Poll, Check},
     .help = "an HTML page of values, statistics and trends",
     .apply = [](Invocation& i, const GivenOption& g) { i.options.reportFile = g.Text("a file"); },
     .more = "One self-contained page (no script, nothing fetched, every text escaped) with each tag's last value, "
             "unit, status and last failure, the per-station statistics and, for each numeric tag, a trend chart over "
             "the rounds (the latest 2000) in inline SVG, with its axes, its minimum and maximum marked and failed "
             "rounds as gaps. A poll rewrites it every 5 seconds and at its end.",
     .file = true},

    // The size of each driver call.
    {.name = "--max-per-request",
     .value = "N",
     .serves = {Read, Write, Poll, Check},
     .help = "at most N elements a driver call, for devices that take fewer registers a request",
     .defaultText = [](const Options&) { return std::string("the driver's chunks of up to 125"); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.maxPerRequest = static_cast<int>(g.Integer(1, 65536)); },
     .more = "A 300-register read with 32 goes out as nine requests of 32 and one of 12. The registers of one value "
             "stay in one call."},

    // Tags joined into blocks.
    {.name = "--max-gap",
     .value = "N",
     .serves = {Poll, Check},
     .help = "read up to N unused registers (bits in a bit table) between two tags to join them in one request",
     .defaultText = [](const Options&) { return std::string("10 registers, 100 bits"); },
     .apply = [](Invocation& i, const GivenOption& g) { i.options.maxGap = static_cast<int>(g.Integer(0, 2000)); },
     .more = "Tags of one station and table that lie close go out as one request of up to 125 registers or 2000 bits "
             "(or --max-per-request, or the tag file's max_per_request), each decoded from its slice as a read of it "
             "alone would be; a 32-bit value or a string is never split. 0 joins only tags that touch. A block the "
             "device refuses (exception 02, or silence while the station answers) is split once, by halving, and "
             "stays split for the run."},
    {.name = "--per-reference",
     .serves = {Poll, Check},
     .help = "one request per tag or reference, as the panel's own cycle reads them (no blocks)",
     .apply = [](Invocation& i, const GivenOption&) { i.options.perReference = true; }},

    // A frame of the host's own.
    {.name = "--crc-included",
     .serves = {Raw},
     .help = "the bytes given end in their CRC, which is checked before anything is sent",
     .apply = [](Invocation& i, const GivenOption&) { i.options.crcIncluded = true; }},
};

}  // namespace

std::string WordList(const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0) text += k + 1 == words.size() ? " or " : ", ";
        text += words[k];
    }
    return text;
}

long long GivenOption::Integer(long long low, long long high) const { return Integer(text, low, high); }

long long GivenOption::Integer(std::string_view part, long long low, long long high) const
{
    long long value = 0;
    const char* last = part.data() + part.size();
    const auto [end, error] = std::from_chars(part.data(), last, value);
    if (part.empty() || error != std::errc{} || end != last) {
        FailBadInput(std::string(name) + " wants a number, not '" + std::string(part) + "'");
    }
    if (value < low || value > high) {
        FailBadInput(std::string(name) + " " + std::string(part) + " is out of range (" + std::to_string(low) + " to " +
                     std::to_string(high) + ")");
    }
    return value;
}

double GivenOption::Milliseconds() const
{
    constexpr double MaxMs = 10000;
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc{} || end != last || !(value >= 0 && value <= MaxMs)) {
        FailBadInput(std::string(name) + " wants milliseconds from 0 to 10000 (decimals allowed), not '" + std::string(text) +
                     "'");
    }
    return value;
}

std::string GivenOption::Text(const char* what) const
{
    if (text.empty()) FailBadInput(std::string(name) + " needs " + what);
    return std::string(text);
}

std::span<const OptionRow> AllOptions() { return Rows; }

const OptionRow* FindOption(std::string_view name)
{
    for (const OptionRow& row : Rows) {
        if (name == row.name) return &row;
        if (row.shortName != 0 && name.size() == 2 && name[0] == '-' && name[1] == row.shortName) return &row;
    }
    return nullptr;
}

}  // namespace mbrtu::host
