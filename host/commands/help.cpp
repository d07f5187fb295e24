// The list of commands and every --help text.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/errors.h"
#include "host/binding/driver_library.h"
#include "host/commands/commands.h"
#include "host/commands/option_table.h"

namespace mbrtu::host {
namespace {

constexpr Command Commands[] = {
    {"read", "REF[/TYPE[/ORDER]] [COUNT]", "read COUNT values (default 1) at a register reference",
     "Reads through the driver and prints one row per value. COUNT counts values of the\n"
     "--type: bits in area X and for Lamp, 16-bit words in areas B and W, 32-bit values in\n"
     "area D (and in any area with --type u32, i32 or f32). Transfers longer than one Modbus\n"
     "request are split by the driver. A reference with .BIT in a word area adds a column\n"
     "with that bit of each register. --all-orders shows each value in the four byte orders\n"
     "side by side (u32, i32 and f32 without a --type).\n"
     "  mbrtu-host read W:4:100 3\n"
     "  mbrtu-host read D:4:200 --type f32\n"
     "  mbrtu-host read X:0:19 16 --format json\n"
     "  mbrtu-host read W:4:300 --type f64 --order DCBA\n"
     "  mbrtu-host read W:4:400 --type str:8\n"
     "  mbrtu-host read W:4:200 --all-orders\n"
     "  mbrtu-host read 40101 3          (classic numbering: W:4:100)\n"
     "A type and byte order after the reference hold for it alone: W:4:300/f32/CDAB.\n"
     "--tags FILE reads every tag of a list (see check), and stops at the first that fails.\n"
     "  mbrtu-host read W:4:300@7/f32/CDAB\n",
     RunRead, CommandId::Read},
    {"write", "REF[/TYPE[/ORDER]] VALUE...", "write values at a register reference",
     "Writes the values in the order given. Values are read as the --type says (0x..\n"
     "for hexadecimal); bits (area X, Lamp, or a word-area reference with .BIT) are 0 or 1.\n"
     "A word-area reference with .BIT writes single bits from that bit on: the driver reads\n"
     "the registers and writes them back with only those bits changed.\n"
     "A value outside the --type's range (an f32 beyond 3.4e38, a string longer than its\n"
     "registers, a u16 above 65535) is refused with exit status 2 and nothing is sent.\n"
     "  mbrtu-host write W:4:100 1 2 3\n"
     "  mbrtu-host write W:4BIT:10.3 1\n"
     "  mbrtu-host write W:4:300 123456.0 --type f32 --order BADC\n"
     "  mbrtu-host write W:4:300/f32/BADC 123456.0\n"
     "  mbrtu-host write W:4:400 \"PUMP 3\" --type str:8\n"
     "Station 0 (@0 or --station 0) is the broadcast address: every station carries the\n"
     "write out and none answers, so success means only that the frame went out. A write\n"
     "that must read first (bits inside holding registers) cannot be broadcast.\n"
     "  mbrtu-host write D:4:200 -5 --type i32\n"
     "  mbrtu-host write W:4:100 7 --station 0\n"
     "With --times N the same write is made N times, every --interval MS, and a closing\n"
     "count printed; --quiet prints only that count.\n"
     "  mbrtu-host write W:4:0 1 2 3 --times 1000 --interval 0 --quiet\n",
     RunWrite, CommandId::Write},
    {"poll", "REF[/TYPE[/ORDER]] [COUNT]...", "read every reference each round, counting per reference and station",
     "Reads every reference, in the order given, every --interval MS for\n"
     "--times N rounds, or until interrupted (Ctrl-C), as a panel's cycle does; the\n"
     "references may be on one or several stations (@STATION). A plain number after a\n"
     "reference is its COUNT. Counted per reference and per station: reads, failed reads,\n"
     "exchanges and those lost (loss by exchange: a retry that rescued a read still lost\n"
     "one), failures by class (silent, short, bad CRC, wrong station, wrong function,\n"
     "exceptions by code; echo differs, no echo, connection closed and not sent where\n"
     "seen) and response times (min, mean, max ms of the good replies).\n"
     "A station that gave any byte back in this round or the last is read in full; one\n"
     "that answered nothing in either gets one exchange a round, at the next of its\n"
     "references each round, and its others are skipped, so a dead station costs each\n"
     "round one exchange. On a terminal the values and the statistics are redrawn in\n"
     "place; otherwise a line per reference per round, and the statistics on stderr at the\n"
     "end. --format csv, json or jsonl prints one row per value per round (a failed read\n"
     "is a row with its failure class); --quiet only the closing statistics. Exit status\n"
     "1 when any read failed.\n"
     "  mbrtu-host poll W:4:0 4 --interval 200 --times 10\n"
     "  mbrtu-host poll W:4:0@1 W:4:10@2 D:4:200@2 --format jsonl\n"
     "A reference may name its own type and byte order, REF/TYPE or REF/TYPE/ORDER, so a\n"
     "meter's mixed map is one poll. --tags FILE polls the tags of a list instead.\n"
     "--format csv --wide writes one row per round: time, round, a column per tag (or\n"
     "reference) and failed, the names of the readings that failed, their cells empty.\n"
     "--output FILE appends the rows to FILE (CSV, or jsonl), the header only when the\n"
     "file is new, flushed each round. --report FILE.html writes a page with the last\n"
     "values, the statistics and a trend chart per numeric tag, every 5 s and at the end.\n"
     "  mbrtu-host poll W:4:0@7 2 W:4:300@7/f32/CDAB W:4:310@7/u32\n"
     "  mbrtu-host poll --tags meter.csv --format csv --wide --output day.csv --report day.html\n",
     RunPoll, CommandId::Poll},
    {"check", "--tags FILE", "read every tag of a list once and say which answered",
     "Reads every tag of the list once, in its order, as a panel's first cycle does, and\n"
     "shows for each its name, reference and value (scaled, with its unit), or the failure\n"
     "and its cause on the line below; then how many answered. A station that gave no byte\n"
     "to a tag is still asked for its later tags, with one attempt each until it answers.\n"
     "The tag list is CSV with a header:\n"
     "name,reference,type,order and optionally scale, decimals, unit, description,\n"
     "max_per_request; a scaled value shows the decimals of its scale (0.01: two) unless\n"
     "decimals (0 to 15) says otherwise, and a tag on a bit of a register (W:4:20.3) is that bit;\n"
     "'#' starts a comment line. A bad list is refused before anything is sent, naming the\n"
     "line and column. --format csv, json or jsonl gives rows of name, reference, type,\n"
     "value, unit, failed and cause; --report FILE.html a page of the same. Exit status 0\n"
     "when every tag answered, 1 when any failed, 2 for a bad tag list.\n"
     "  mbrtu-host check --tags panel.csv\n"
     "  mbrtu-host check --tags panel.csv --report commissioning.html\n",
     RunCheck, CommandId::Check},
    {"status", "[FIRST [COUNT]]", "show station-status bits through Lamp references",
     "Makes one exchange with each station from FIRST (default --station) for COUNT stations\n"
     "(default 1), a one-register read, then reads their status bits through the driver's\n"
     "Lamp references (W:Lamp:0@FIRST): 1 when the last exchange with the station failed.\n"
     "Station 0, the broadcast address, answers no one and has no exchange to show.\n"
     "Exit status 1 when any station's bit is set.\n"
     "  mbrtu-host status 1 10\n",
     RunStatus, CommandId::Status},
    {"parse", "REF [COUNT]", "show what the driver makes of a reference and what it sends",
     "Translates the reference through the driver for the --model and shows the packed\n"
     "address field by field, or says which part the driver refused. Then a dry run: a\n"
     "second device, bound to a port that records what is sent and answers nothing, reads\n"
     "COUNT values (default 1) and writes as many, and the request each sent is shown:\n"
     "function, first element, quantity and the bytes. With no answer a write that reads\n"
     "first shows only that read. Opens no port.\n"
     "  mbrtu-host parse W:V:10 --model Haiwell\n"
     "  mbrtu-host parse 400001 --one-based\n"
     "  mbrtu-host parse W:CW0:5 --model Emerson\n",
     RunParse, CommandId::Parse},
    {"scan", "[FIRST [LAST]]", "find the stations that answer a one-register read",
     "Reads one register of each station from FIRST to LAST (default 1 to 247) and lists\n"
     "the stations that answered, with a progress line on a terminal. A station that\n"
     "refuses with a Modbus exception is there too, and the exception is named; one whose\n"
     "reply came back garbled (bad CRC, cut short: other line settings) is listed after\n"
     "the clean answers as garbled, with the cause. Exit 1 when none answered cleanly. One\n"
     "attempt per station unless --retries is given; --timeout sets how long each may take.\n"
     "--probe REF reads another register (for a device whose map does not start at 0;\n"
     "its @STATION is replaced; one whose read sends nothing, as Lamp, is refused). --baud and --parity take comma-separated "
     "lists: every\n"
     "pair is scanned in turn, and the table shows which settings found which stations.\n"
     "  mbrtu-host scan 1 20 --timeout 100\n"
     "  mbrtu-host scan 1 10 --probe W:4:1000\n"
     "  mbrtu-host scan --baud 9600,19200,38400,57600,115200 --parity N,E,O --timeout 50\n"
     "--ident adds the vendor and product of each station that answers device\n"
     "identification (function 43) to the closing table.\n"
     "  mbrtu-host scan 1 20 --ident\n",
     RunScan, CommandId::Scan},
    // Frames of the host's own on the same line, outside the driver.
    {"ident", "", "who a station is: its device identification, or its server ID",
     "Reads the device identification of --station (function 43, MEI type 14): the basic\n"
     "objects (vendor name, product code, revision), then the regular ones (vendor URL,\n"
     "product name, model name, user application name) and any extended ones (by number)\n"
     "where the station's conformity level says it has them, following \"more follows\"\n"
     "until the station is done. A station that refuses function 43 with an exception is\n"
     "asked for its server ID report (function 17), shown as text and hex with its run\n"
     "indicator. --format csv, json or jsonl give one record: station, function,\n"
     "conformity, vendor, product_code, revision, vendor_url, product_name, model_name,\n"
     "user_application_name (null where absent), object_0xNN for the others, and\n"
     "objects_hex. Each request is tried up to --retries times; a station that does not\n"
     "answer exits 1 with its cause.\n"
     "  mbrtu-host ident --station 3 --port /dev/ttyUSB0\n"
     "  mbrtu-host ident --format json --port tcp:192.168.1.20:4001\n",
     RunIdent, CommandId::Ident},
    {"raw", "HEX...", "send a frame of your own and show the reply with its verdict",
     "Sends the bytes given in hex (\"01 03 00 00 00 01\" or 010300000001, in one argument or\n"
     "several) with their CRC appended, or as they are with --crc-included, whose CRC is\n"
     "checked first. The reply is awaited for --timeout or until its length as Modbus\n"
     "implies it (fixed for functions 5, 6, 15, 16, from the byte count for 1 to 4 and 17,\n"
     "object by object for 43, the request's own for 8, 5 bytes for an exception) and shown\n"
     "in hex with its verdict: good, exception by name, bad CRC, from another station,\n"
     "wrong function, echo differs (a write's reply that does not repeat it), short, or\n"
     "silent. A frame to station 0 waits for nothing. Bytes that\n"
     "are not hex, a CRC that does not match, or a frame longer than 256 bytes are\n"
     "refused (exit 2) with nothing sent. Exit 0 for a reply that is sound (good or an\n"
     "exception) and for a broadcast, 1 otherwise. Sent once, whatever --retries says.\n"
     "  mbrtu-host raw 01 03 00 00 00 02\n"
     "  mbrtu-host raw 01 03 00 00 00 01 84 0A --crc-included\n"
     "  mbrtu-host raw 01 2B 0E 01 00 --format json\n",
     RunRaw, CommandId::Raw},
    {"diag", "", "loop-back and line counters of a station (function 8)",
     "Sends --station a loop-back (subfunction 00) with the pattern A5 3C and compares the\n"
     "echo byte for byte, then reads its counters: bus messages (0B), communication\n"
     "errors (0C), exception errors (0D), server messages (0E) and no response (0F). A\n"
     "subfunction the station refuses is shown by its exception's name. Exit 1 when the\n"
     "station does not answer, or the echo differs.\n"
     "  mbrtu-host diag --station 2 --port /dev/ttyUSB0\n",
     RunDiag, CommandId::Diag},
    // Finding the port.
    {"ports", "", "list the serial ports of this machine and which can be opened",
     "On Linux: the /dev/serial/by-id names with the devices they lead to, then the\n"
     "ttyS* ports with a UART behind them, ttyUSB*, ttyACM* and ttyAMA*. On Windows: the\n"
     "COM ports the system knows (COM1 to COM256). A port that cannot be opened now says\n"
     "why: busy (another program has it), or no permission (on Linux, the group to join).\n"
     "Opens no port for Modbus and sends nothing.\n"
     "  mbrtu-host ports\n"
     "  MBRTU_DEV_ROOT=/tmp/devtree mbrtu-host ports      (list another folder as /dev)\n",
     RunPorts, CommandId::Ports},
};

const char* const References =
    "References: AREA:TYPE:OFFSET[.BIT][@STATION]\n"
    "  AREA     X bits, B or W 16-bit words, D 32-bit values (register pairs)\n"
    "  TYPE     register-type name of the model's family:\n"
    "             generic and TianHong: 0 coils, 1 discrete inputs, 3 input registers,\n"
    "             4 holding registers, 4BIT, Lamp (station-status bits)\n"
    "             Haiwell: C M T V X Y AI AQ SM SV CCV TCV\n"
    "             Emerson, megmeet: D R X Y Z C0 C1 CW M0 M1 S0 S1 T0 T1 CW0 CW1 SM0 SM1 SD0 SD1 TW0 TW1\n"
    "  OFFSET   element number (0x.. for hexadecimal)\n"
    "  .BIT     bit 0-15 inside a 16-bit register\n"
    "  @STATION Modbus station 1-254, or 0 to broadcast a write; without it, --station\n"
    "  Classic numbering on generic devices: 40001 or 400001 is W:4:0, 30001 W:3:0,\n"
    "  10001 X:1:0, 00001 X:0:0 (with .BIT and @STATION as above)\n"
    "  e.g. W:4:100  X:0:19  W:4BIT:10.3  D:4:200  W:Lamp:1  W:V:10 (Haiwell)  W:CW0:5 (Emerson)\n";

// The table is read by a command's number: each row stands at its own.
constexpr bool InCommandOrder()
{
    for (std::size_t k = 0; k < std::size(Commands); ++k) {
        if (static_cast<std::size_t>(Commands[k].id) != k) return false;
    }
    return std::size(Commands) == CommandCount;
}
static_assert(InCommandOrder(), "one row per command, in the order of CommandId");

// Help lines are at most this wide; an option's words start at a column of
// their own, or on the next line below a long name.
constexpr std::size_t HelpWidth = 79;
constexpr std::size_t HelpColumn = 21;

// The words wrapped at the help's width, every line after the first indented.
std::string Wrapped(std::string line, std::string_view words, std::size_t indent)
{
    std::string text;
    bool lineHasWords = false;
    for (std::size_t start = 0; start < words.size();) {
        const std::size_t space = std::min(words.find(' ', start), words.size());
        const std::string_view word = words.substr(start, space - start);
        start = space + 1;
        if (word.empty()) continue;
        if (lineHasWords && line.size() + 1 + word.size() > HelpWidth) {
            text += line + "\n";
            line = std::string(indent, ' ');
            lineHasWords = false;
        }
        if (lineHasWords) line += ' ';
        line += word;
        lineHasWords = true;
    }
    return text + line + "\n";
}

// One option explained: its label, then its words from the help's column.
std::string Explained(const OptionRow& row, bool namingCommands)
{
    std::string line = "  " + OptionLabel(row);
    std::string text;
    if (line.size() + 2 > HelpColumn) {
        text = line + "\n";
        line.clear();
    }
    line.resize(HelpColumn, ' ');
    return text + Wrapped(line, OptionHelp(row, namingCommands), HelpColumn);
}

const char* const ExitText = "Exit status: 0 done; 1 an exchange failed (the message names the station, what the\n"
                             "trace saw and the station's status bit); 2 a bad command, option, value or reference\n"
                             "(the message names the part); 3 no port, driver or simulator to work with; 4 the\n"
                             "results or the --trace-file could not be written (a full disk, a closed pipe; a poll\n"
                             "then ends with its closing count); 130 stopped by SIGINT or SIGTERM, any command (a\n"
                             "second Ctrl-C ends at once). status exits 1 when any station's status bit is set.\n";

}  // namespace

std::span<const Command> AllCommands() { return Commands; }

const Command& CommandOf(CommandId id) { return Commands[static_cast<std::size_t>(id)]; }

std::string CommandNames(CommandSet commands)
{
    std::vector<std::string> names;
    for (const Command& command : Commands) {
        if (commands.Has(command.id)) names.emplace_back(command.name);
    }
    std::string text = WordList(names);
    // The commands all take the option: joined by "and", not "or".
    if (const auto last = text.rfind(" or "); last != std::string::npos) text.replace(last, 4, " and ");
    return text;
}

std::string OptionLabel(const OptionRow& row)
{
    std::string label = row.shortName != 0 ? std::string("-") + row.shortName + ", " : std::string();
    label += row.name;
    if (!row.value.empty()) label += " " + std::string(row.value);
    return label;
}

std::string OptionHelp(const OptionRow& row, bool namingCommands)
{
    std::string text = namingCommands && !row.serves.IsEvery() ? CommandNames(row.serves) + ": " : std::string();
    std::string help(row.help);
    constexpr std::string_view ChoicesMark = "{choices}";
    if (const auto at = help.find(ChoicesMark); at != std::string::npos && row.choices != nullptr) {
        help.replace(at, ChoicesMark.size(), WordList(row.choices()));
    }
    text += help;
    if (row.defaultText != nullptr) {
        // "(default 9600)", but "(default: poll until interrupted, ...)".
        const std::string value = row.defaultText(Options{});
        text += (value.find(' ') == std::string::npos ? " (default " : " (default: ") + value + ")";
    }
    return text;
}

const Command* FindCommand(std::string_view name)
{
    for (const Command& command : Commands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

std::string GeneralHelpText()
{
    std::string text = "mbrtu-host: talks Modbus RTU through the mbrtu driver, as the panel runtime does.\n\n"
                       "Usage: mbrtu-host COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n";
    for (const Command& command : Commands) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-6s %-16s %s\n", command.name, command.usage, command.summary);
        text += line;
    }
    text += std::string("\n") + References + "\nOptions:\n";
    for (const OptionRow& row : AllOptions()) {
        if (!row.hidden) text += Explained(row, true);
    }
    return text + "\n" + ExitText;
}

std::string CommandHelpText(const Command& command)
{
    std::string text = std::string("Usage: mbrtu-host ") + command.name + " " + command.usage + " [OPTIONS]\n" +
                       command.summary + ".\n\n" + command.details;
    if (std::string_view(command.usage).find("REF") != std::string_view::npos) text += std::string("\n") + References;
    // A command's own options are explained; those every command takes are
    // only named, and mbrtu-host --help explains them.
    std::string own;
    std::string common;
    for (const OptionRow& row : AllOptions()) {
        if (row.hidden) continue;
        if (row.serves.IsEvery()) {
            common += (common.empty() ? "" : " ") + std::string(row.name);
        } else if (row.serves.Has(command.id)) {
            own += Explained(row, false);
        }
    }
    if (!own.empty()) text += std::string("\nOptions of ") + command.name + ":\n" + own;
    text += "\nCommon options (mbrtu-host --help explains them):\n" + Wrapped("  ", common, 2);
    return text + "\n" + ExitText;
}

void PrintGeneralHelp() { std::fputs(GeneralHelpText().c_str(), stdout); }

void PrintCommandHelp(const Command& command) { std::fputs(CommandHelpText(command).c_str(), stdout); }

int PrintVersion(const Options& options)
{
    std::printf("mbrtu-host %s\n", MBRTU_VERSION);
    try {
        const DriverLibrary library(options.driver);
        std::printf("driver: %s (PLC_Init found)\n", library.Path().c_str());
        return static_cast<int>(ExitStatus::Ok);
    } catch (const HostError& error) {
        // The message names the path tried and whether the export was missing.
        std::printf("driver: %s\n", error.what());
        return static_cast<int>(ExitStatus::Setup);
    }
}

}  // namespace mbrtu::host
