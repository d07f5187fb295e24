// The list of commands and every --help text.
#include <cstdio>

#include "host/commands/commands.h"

namespace mbrtu::host {
namespace {

const Command Commands[] = {
    {"read", "REF [COUNT]", "read COUNT values (default 1) at a register reference",
     "Reads through the driver and prints one row per value. COUNT counts values of the\n"
     "--type: bits in area X and for Lamp, 16-bit words in areas B and W, 32-bit values in\n"
     "area D (and in any area with --type u32, i32 or f32). Transfers longer than one Modbus\n"
     "request are split by the driver. A reference with .BIT in a word area adds a column\n"
     "with that bit of each register.\n"
     "  mbrtu-host read W:4:100 3\n"
     "  mbrtu-host read D:4:200 --type f32\n"
     "  mbrtu-host read X:0:19 16 --format json\n",
     RunRead},
    {"write", "REF VALUE...", "write values at a register reference",
     "Writes the values in the order given. Values are read as the --type says (0x..\n"
     "for hexadecimal); bits (area X, Lamp, or a word-area reference with .BIT) are 0 or 1.\n"
     "A word-area reference with .BIT writes single bits from that bit on: the driver reads\n"
     "the registers and writes them back with only those bits changed.\n"
     "  mbrtu-host write W:4:100 1 2 3\n"
     "  mbrtu-host write W:4BIT:10.3 1\n"
     "  mbrtu-host write D:4:200 -5 --type i32\n"
     "With --times N the same write is made N times, every --interval MS (default 1000),\n"
     "and a closing count printed; --quiet prints only that count.\n"
     "  mbrtu-host write W:4:0 1 2 3 --times 1000 --interval 0 --quiet\n",
     RunWrite},
    {"poll", "REF [COUNT]", "read again and again, counting exchanges, failures and loss",
     "Reads every --interval MS (default 1000) for --times N rounds, or until interrupted\n"
     "(Ctrl-C), printing each round's values and a running count of rounds, failed rounds,\n"
     "frames sent and the loss; with --quiet only the closing count. Exit status 1 when\n"
     "any round failed.\n"
     "  mbrtu-host poll W:4:0 4 --interval 200 --times 10\n",
     RunPoll},
    {"status", "[FIRST [COUNT]]", "show station-status bits through Lamp references",
     "Makes one exchange with each station from FIRST (default --station) for COUNT stations\n"
     "(default 1), a one-register read, then reads their status bits through the driver's\n"
     "Lamp references (W:Lamp:0@FIRST): 1 when the last exchange with the station failed.\n"
     "  mbrtu-host status 1 10\n",
     RunStatus},
    {"parse", "REF", "show how the driver translates a reference, field by field",
     "Translates the reference through the driver for the --model and shows the packed\n"
     "address field by field and where it leads on the wire; or says which part the driver\n"
     "refused. Opens no port.\n"
     "  mbrtu-host parse W:V:10 --model Haiwell\n"
     "  mbrtu-host parse W:CW0:5 --model Emerson\n",
     RunParse},
    {"scan", "[FIRST [LAST]]", "find the stations that answer a one-register read",
     "Reads one register of each station from FIRST to LAST (default 1 to 247) and lists\n"
     "the stations that answered, with a progress line while it runs. A station that\n"
     "refuses with a Modbus exception is there too, and the exception is named. One\n"
     "attempt per station unless --retries is given; --timeout sets how long each may take.\n"
     "--probe REF reads another register (for a device whose map does not start at 0;\n"
     "its @STATION is replaced). --baud and --parity take comma-separated lists: every\n"
     "pair is scanned in turn, and the table shows which settings found which stations.\n"
     "  mbrtu-host scan 1 20 --timeout 100\n"
     "  mbrtu-host scan 1 10 --probe W:4:1000\n"
     "  mbrtu-host scan --baud 9600,19200,38400,57600,115200 --parity N,E,O --timeout 50\n",
     RunScan},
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
    "  @STATION Modbus station 1-254; without it, --station\n"
    "  e.g. W:4:100  X:0:19  W:4BIT:10.3  D:4:200  W:Lamp:1  W:V:10 (Haiwell)  W:CW0:5 (Emerson)\n";

const char* const OptionsText =
    "Options:\n"
    "  --port PATH        serial port (/dev/ttyUSB0, COM3); without it the host starts\n"
    "                     mbrtu-sim on a pseudo-terminal, serving stations 1 to 16 and\n"
    "                     the --station, and talks to it\n"
    "  --baud N           line speed (default 9600)\n"
    "  --parity N|E|O     parity (default N)\n"
    "  --data-bits N      5 to 8 (default 8)\n"
    "  --stop-bits N      1 or 2 (default 1)\n"
    "  --rs485            the port's RS-485 mode, RTS raised while sending\n"
    "  --timeout MS       how long a reply may take (default 500)\n"
    "  --model NAME       the device's model name, which picks the family\n"
    "                     (default \"ModBus RTU Slave\", generic; one-based:\n"
    "                     \"ModBus RTU Slave(All Fuction OneBaseAddress)\"; Haiwell..., TianHong...,\n"
    "                     Emerson..., megmeet...)\n"
    "  --station N        default station, 1-254 (default 1)\n"
    "  --retries N        timed-out attempts before an exchange gives up (default 3)\n"
    "  --driver PATH      the driver library (default: the one built beside the host)\n"
    "  --sim PATH         the simulator to start when no --port is given\n"
    "  --format F         table, csv or json (default table)\n"
    "  --type T           u16, i16, hex, u32, i32, f32 (default u16; u32 in area D)\n"
    "  --swap-words       32-bit values with the other register first\n"
    "  --trace            every frame sent and received, in hex with times, on stderr\n"
    "  --interval MS      poll: time between rounds (default 1000)\n"
    "  --times N          poll: number of rounds (default: until interrupted); write: repeat N times\n"
    "  --quiet            poll: no line per round, only the closing count on stderr\n"
    "  --probe REF        scan: the reference to read from each station\n"
    "  -h, --help         this text; COMMAND --help for one command\n";

const char* const ExitText =
    "Exit status: 0 done; 1 an exchange failed (the message names the station, what the\n"
    "trace saw and the station's status bit); 2 a bad command, option, value or reference\n"
    "(the message names the part); 3 no port, driver or simulator to work with; 130\n"
    "stopped by SIGINT or SIGTERM (a second Ctrl-C ends at once).\n";

}  // namespace

std::span<const Command> AllCommands() { return Commands; }

const Command* FindCommand(std::string_view name)
{
    for (const Command& command : Commands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

void PrintGeneralHelp()
{
    std::printf("mbrtu-host: talks Modbus RTU through the mbrtu driver, as the panel runtime does.\n\n"
                "Usage: mbrtu-host COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n");
    for (const Command& command : Commands) {
        std::printf("  %-6s %-16s %s\n", command.name, command.usage, command.summary);
    }
    std::printf("\n%s\n%s\n%s", References, OptionsText, ExitText);
}

void PrintCommandHelp(const Command& command)
{
    std::printf("Usage: mbrtu-host %s %s [OPTIONS]\n%s.\n\n%s\n%s\n%s\n%s", command.name, command.usage,
                command.summary, command.details, References, OptionsText, ExitText);
}

}  // namespace mbrtu::host
