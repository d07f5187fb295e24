#include "host/tags/tag_binding.h"

#include "host/base/errors.h"

namespace mbrtu::host {
namespace {

bool SingleBits(const RegAddress& a) { return a.area == AreaX || a.kind == KindStationStatus; }

}  // namespace

std::vector<BoundTag> BindTags(const TagList& list, const LayoutChoices& options, int defaultStation,
                               const Translator& translate, Family family)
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
        b.elements = static_cast<std::size_t>(b.layout.elementsPerValue);
        if (b.address.area == AreaD && b.elements % 2 != 0) {
            refuse(tag.typePlace, "type",
                   "'" + r.text +
                       "' moves 16-bit elements in pairs; give it a 32-bit type (u32, i32, f32) or read it in area W");
        }
        bound.push_back(b);
    }
    return bound;
}

}  // namespace mbrtu::host
