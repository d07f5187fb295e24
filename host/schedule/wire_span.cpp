#include "host/schedule/wire_span.h"

#include "modbus/protocol.h"

namespace mbrtu::host {

WireSpan WireSpanOf(const RegAddress& address, const Layout& layout, std::size_t elements, Family family, int maxGap)
{
    WireSpan span;
    span.first = address.offset;
    span.count = static_cast<uint32_t>(elements);
    span.table = uint64_t{address.station} | uint64_t{address.area} << 8 | uint64_t{address.kind} << 16;
    const bool registers = address.kind == KindInputRegister || address.kind == KindHoldingRegister;
    const bool bits = address.kind == KindCoil || address.kind == KindDiscreteInput;
    if (layout.stationStep || elements == 0 || (!registers && !bits)) return span;
    if (address.area == AreaX) {
        // Bits, or bits inside registers counted across the register space.
        span.most = MaxReadBits;
        span.mostFrom = registers ? 16 : 0;
        span.maxGap = maxGap < 0 ? DefaultBitGap : static_cast<uint32_t>(maxGap);
    } else if (address.area == AreaW || address.area == AreaB) {
        // Registers where the numbering is plain; coils sixteen to an element.
        if (registers && family == Family::TianHong) return span;
        span.most = MaxReadRegisters;
        span.maxGap = maxGap < 0 ? DefaultRegisterGap : static_cast<uint32_t>(maxGap);
    } else {
        return span;
    }
    span.joinable = span.count <= span.most && uint64_t{span.first} + span.count <= 0xFFFFFFFFu;
    return span;
}

RegAddress BlockAddress(const RegAddress& address, uint32_t first)
{
    RegAddress a = address;
    a.offset = first;
    // A bit number inside a word area's register names a bit of the value shown; the block is the registers.
    if (a.area != AreaX) a.bit = NoBit;
    return a;
}

}  // namespace mbrtu::host
