// parse REF [COUNT]: the packed address field by field, or which part was
// refused; then the requests the driver sends for it, from a dry run.
#include <cstdio>

#include "host/binding/session.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/report/output.h"
#include "host/report/requests.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

std::string Hex(uint64_t value, int digits)
{
    // Sixteen digits, the 0x and the terminator take 19 bytes, so the widest call here fits. The
    // digit count is a minimum: Hex(100, 8) gives 0x00000064, while a longer value is printed
    // whole, not cut.
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string AreaText(uint8_t area)
{
    switch (area) {
    case AreaX: return "X (bits)";
    case AreaB: return "B (16-bit words)";
    case AreaW: return "W (16-bit words)";
    case AreaD: return "D (32-bit values)";
    // An area without a case here is still shown, as its number, so the record never loses the
    // field.
    default: return Hex(area, 2);
    }
}

std::string KindText(uint8_t kind)
{
    switch (kind) {
    case KindCoil: return "'0' coils";
    case KindDiscreteInput: return "'1' discrete inputs";
    case KindInputRegister: return "'3' input registers";
    case KindHoldingRegister: return "'4' holding registers";
    case KindStationStatus: return "0xFF station status (Lamp)";
    default:
        // Printable ASCII is quoted as a character, so 0x37 reads '7' served by no operation. A
        // space, a control byte or anything from 0x7F up would be unreadable in quotes and goes
        // out as two hex digits instead.
        if (kind > ' ' && kind < 0x7F) return "'" + std::string(1, static_cast<char>(kind)) + "' served by no operation";
        return Hex(kind, 2) + " served by no operation";
    }
}

}  // namespace

int RunParse(const Invocation& invocation)
{
    ExpectOperands(invocation, 1, 2);
    const Reference reference = ParseReference(invocation.arguments[0]);
    const std::size_t values =
        invocation.arguments.size() > 1 ? ParseOperand(invocation.arguments[1], "COUNT", 1, TableAddresses) : 1;
    const Options options = ForReference(invocation.options, reference);
    // No line is opened: the requests shown further down come from the dry run alone.
    Session session(options, Session::Line::None);
    const RegAddress a = session.Translate(reference);
    const Layout layout = ChooseLayout(options, reference, a, session.device().family(), false);
    // COUNT is in values but the dry run takes elements, so the layout chosen for the translated
    // address has to be known first.
    const DryRunResult dry = session.DryRun(reference, ElementCount(layout, a, values));

    // JSON gets bare forms for scripts: the area's one character, the kind in hex, null for no
    // bit, the offset as a number. Every other format gets the worded ones.
    const bool json = options.format == OutputFormat::Json;
    std::vector<std::pair<std::string, Cell>> fields{
        {"reference", Cell{reference.text}},
        {"model", Cell{session.device().model()}},
        {"family", Cell{FamilyName(session.device().family())}},
        {"address", Cell{Hex(MbrtuPackAddress(a), 16)}},
        {"station", Cell{std::to_string(a.station), true}},
        {"area", Cell{json ? std::string(1, static_cast<char>(a.area)) : AreaText(a.area)}},
        {"kind", Cell{json ? Hex(a.kind, 2) : KindText(a.kind)}},
        {"bit", a.bit == NoBit ? Cell{json ? "null" : "none (0xFF)", json} : Cell{std::to_string(a.bit), true}},
        {"offset",
         json ? Cell{std::to_string(a.offset), true} : Cell{std::to_string(a.offset) + " (" + Hex(a.offset, 8) + ")"}},
        {"read", Cell{DescribeAccess(dry.read.succeeded, dry.read.frames, false)}},
        {"write", Cell{DescribeAccess(dry.write.succeeded, dry.write.frames, true)}},
    };
    PrintRecord(stdout, options.format, fields);
    // A read or write that the dry run did not complete is told in its own field and does not
    // change the exit status.
    return 0;
}

}  // namespace mbrtu::host
