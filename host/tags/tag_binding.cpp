#include "host/tags/tag_binding.h"

#include "host/base/errors.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

bool SingleBits(const RegAddress& a) { return a.area == AreaX || a.kind == KindStationStatus; }

// Whether the driver may refuse the read, judged from the address as the
// driver counts it: a run past the table's last address, with a word of
// sixteen bits for each bit outside area X, and TianHong's registers numbered
// doubled (element N is register 2N - 128). Only such a tag is asked of the
// driver: a dry run costs the driver's pause after its unanswered request.
// A kind of no known count is always asked.
bool MayBeRefused(const RegAddress& a, std::size_t elements, Family family)
{
    const bool bits = a.kind == KindCoil || a.kind == KindDiscreteInput;
    const bool registers = a.kind == KindInputRegister || a.kind == KindHoldingRegister;
    if (!bits && !registers) return true;
    const long long count = static_cast<long long>(elements);
    if (family == Family::TianHong) {
        if (!registers) return true;
        const long long first = 2 * static_cast<long long>(a.offset) - 128;
        return first < 0 || first + count > TableAddresses;
    }
    const long long perElement = bits && a.area != AreaX ? 16 : 1;
    return (static_cast<long long>(a.offset) + count) * perElement > TableAddresses;
}

// Why the driver makes no read of the tag's elements, asking it again at its
// least read and at offset 0: the run past the end, or the offset.
std::string Unserved(const Reference& r, const RegAddress& a, const Layout& layout, std::size_t elements,
                     const ReadServed& served)
{
    const std::string type = std::string(1, r.area) + ":" + r.typeName;
    // Area D moves its elements in pairs: a pair is its least read.
    const std::size_t least = a.area == AreaD ? 2 : 1;
    if (elements > least && served(r, least)) {
        return "'" + r.text + "' read as " + TypeName(layout) + " takes " + std::to_string(elements) +
               " elements, and the driver sends nothing for them: the run passes the last address of the table, " +
               std::to_string(TableAddresses - 1);
    }
    Reference first = r;
    first.offset = 0;
    if (r.offset > 0 && served(first, least)) {
        return "the driver sends nothing for '" + r.text + "': offset " + std::to_string(r.offset) +
               " lies past the last it serves for " + type + " here";
    }
    return "the driver sends nothing for a read of '" + r.text + "' here (mbrtu-host parse " + r.text +
           " with the same --model shows what it sends)";
}

}  // namespace

std::vector<BoundTag> BindTags(const TagList& list, const LayoutChoices& options, int defaultStation,
                               const Translator& translate, const ReadServed& served, Family family)
{
    std::vector<BoundTag> bound;
    for (const Tag& tag : list.tags) {
        const auto refuse = [&](const FilePlace& place, const char* column, const std::string& why) {
            FailBadInput(PlaceText(list.path, place, column) + why);
        };
        const Reference& r = tag.reference;
        const int station = r.station ? *r.station : defaultStation;
        if (station == BroadcastStation) {
            refuse(tag.referencePlace, "reference",
                   "station 0 is the broadcast address, which no station answers: a tag is read from a station 1 to 254");
        }
        BoundTag b;
        b.tag = &tag;
        try {
            b.address = translate(r);
        } catch (const HostError& e) {
            refuse(tag.referencePlace, "reference", e.what());
        }
        if (tag.spec.type != ValueType::Default && SingleBits(b.address)) {
            refuse(tag.typePlace, "type",
                   "'" + r.text + "' reads single bits, which carry no type " + TypeName(tag.spec.type) +
                       " (leave the type empty)");
        }
        // A tag on a bit of a register is that bit.
        const bool registerBit = r.bit && !SingleBits(b.address) &&
                                 (b.address.kind == KindHoldingRegister || b.address.kind == KindInputRegister);
        if (tag.spec.type != ValueType::Default && registerBit) {
            refuse(tag.typePlace, "type",
                   "'" + r.text + "' reads bit " + std::to_string(*r.bit) + " of a register, which carries no type " +
                       TypeName(tag.spec.type) + " (leave the type empty)");
        }
        if (tag.decimals && !tag.scale && (registerBit || SingleBits(b.address))) {
            refuse(tag.decimalsPlace, "decimals", "'" + r.text + "' reads a bit, 0 or 1, which is shown with no decimals");
        }
        LayoutChoices o = options;
        o.type = tag.spec.type;
        o.typeGiven = TypeGiven::InTagList;
        o.stringRegisters = tag.spec.stringRegisters;
        o.allOrders = false;
        o.order = tag.spec.order ? tag.spec.order : options.swapWords ? ByteOrder::CDAB : options.order;
        o.swapWords = false;
        try {
            // The command's order is for the tags that read 32 or 64 bits; try
            // without it first where the tag names none.
            if (!tag.spec.order && o.order) {
                LayoutChoices plain = o;
                plain.order.reset();
                const Layout layout = ChooseLayout(plain, r, b.address, family, false);
                if (layout.shape != Shape::Wide || layout.type == ValueType::Str) o = plain;
            }
            b.layout = ChooseLayout(o, r, b.address, family, false);
        } catch (const HostError& e) {
            refuse(tag.typePlace, "type", e.what());
        }
        if (registerBit && b.layout.bitColumn) {
            b.layout.shape = Shape::Bits;
            b.layout.registerBit = *r.bit;
        }
        b.elements = static_cast<std::size_t>(b.layout.elementsPerValue);
        if (b.address.area == AreaD && b.elements % 2 != 0) {
            refuse(tag.typePlace, "type",
                   "'" + r.text +
                       "' moves 16-bit elements in pairs; give it a 32-bit type (u32, i32, f32) or read it in area W");
        }
        if (MayBeRefused(b.address, b.elements, family) && !served(r, b.elements)) {
            refuse(tag.referencePlace, "reference", Unserved(r, b.address, b.layout, b.elements, served));
        }
        bound.push_back(b);
    }
    return bound;
}

}  // namespace mbrtu::host
