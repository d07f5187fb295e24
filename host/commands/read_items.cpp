/*
 * Builds the items a command reads, from operands or a tag list, then gives each a driver address
 * and layout and turns its raw elements into the values shown. BindItems must run before a read or
 * a decode, since it sizes the elements and sets the layout both depend on. LimitFor comes before
 * an item's read, and ShownValues, ReadingOf and ScaledOutOfRange after it. The elements stay
 * unscaled: scale and decimals are applied to a fresh decode on each call.
 */
#include "host/commands/read_items.h"

#include "host/commands/command_support.h"
#include "host/base/errors.h"
#include "host/tags/tag_binding.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

// Digits only, so an operand with a sign, a slash or a letter is taken for a reference.
bool IsCount(const std::string& text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos; }

bool FloatingPoint(ValueType type) { return type == ValueType::F32 || type == ValueType::F64; }

void ApplyScale(const ReadItem& item, std::vector<TypedValue>& values)
{
    // Scaling comes before the decimals: 1234 with a scale of 0.01 becomes 12.34 and is then held
    // to 2 places.
    const std::optional<int> decimals = ShownDecimals(item);
    for (TypedValue& value : values) {
        if (item.scale) value = Scaled(value, *item.scale);
        if (decimals) value = WithDecimals(value, *decimals);
    }
}

}  // namespace

std::vector<ReadItem> ItemsFromOperands(const std::vector<std::string>& operands, const Options& options, const char* command,
                                        bool counts)
{
    std::vector<ReadItem> items;
    bool countTaken = true;
    for (const std::string& operand : operands) {
        // A number is a COUNT only straight after a reference that has none yet. In "40001 3 7"
        // the 3 becomes the COUNT of 40001, and the 7 finds countTaken set and is parsed as a
        // reference.
        if (counts && !items.empty() && !countTaken && IsCount(operand)) {
            // 40101 after 40001 reads as a COUNT of 40101, which no one means
            // without saying so: the two ways to say what was meant.
            const Reference& before = items.back().reference;
            if (ClassicOfSameTable(before, operand)) {
                FailBadInput("'" + before.text + " " + operand + "' is ambiguous: " + operand +
                             " could be a second reference or the COUNT of " + before.text + "; write '" + before.text + " 1 " +
                             operand + "' for the two references, or '" + WithOffset(before, before.offset) + " " + operand +
                             "' to read " + operand + " values from " + before.text);
            }
            items.back().values = static_cast<std::size_t>(ParseOperand(operand, "COUNT", 1, TableAddresses));
            // The COUNT joins the name, so outputs show "40001 3" for that item.
            items.back().name += " " + operand;
            countTaken = true;
            continue;
        }
        const TypedReference typed = SplitTypedReference(operand);
        ReadItem item;
        item.reference = ParseReference(typed.reference);
        item.spec = typed.spec;
        item.typed = typed.typed;
        item.name = typed.reference;
        RefuseBroadcastRead(options, item.reference, command);
        items.push_back(std::move(item));
        countTaken = false;
    }
    return items;
}

std::vector<ReadItem> ItemsFromTags(const TagList& list)
{
    std::vector<ReadItem> items;
    items.reserve(list.tags.size());
    for (const Tag& tag : list.tags) {
        ReadItem item;
        item.name = tag.name;
        item.reference = tag.reference;
        item.spec = tag.spec;
        item.typed = true;
        item.scale = tag.scale;
        item.decimals = tag.decimals;
        item.unit = tag.unit;
        item.description = tag.description;
        item.chart = tag.chart;
        // 0 stands for no limit of the tag's own; LimitFor then takes the one from the options.
        item.maxPerRequest = tag.maxPerRequest ? static_cast<std::size_t>(*tag.maxPerRequest) : 0;
        item.tag = true;
        items.push_back(std::move(item));
    }
    return items;
}

void BindItems(std::vector<ReadItem>& items, Session& session, const Options& options, const TagList* list)
{
    const Family family = session.device().family();
    if (list != nullptr) {
        // False only for a dry run that failed without making a single frame; a failed run that
        // did make one still counts as served.
        const auto served = [&session](const Reference& r, std::size_t elements) {
            const DryRunResult run = session.DryRun(r, elements);
            return run.read.succeeded || !run.read.frames.empty();
        };
        const std::vector<BoundTag> bound = BindTags(
            *list, options, options.station, [&session](const Reference& r) { return session.Translate(r); }, served, family);
        // Paired by index, with no check of names: the items must be those ItemsFromTags made from
        // this same list, in its order.
        for (std::size_t k = 0; k < items.size(); ++k) {
            items[k].address = bound[k].address;
            items[k].layout = bound[k].layout;
            items[k].elements.assign(bound[k].elements, 0);
        }
        return;
    }
    for (ReadItem& item : items) {
        item.address = session.Translate(item.reference);
        // The item's own spec goes in along with the options, so two operands of one command can
        // have different types and orders.
        item.layout = ChooseLayout(WithValueSpec(options, item.spec), item.reference, item.address, family, false);
        // The size set here is how many elements a read fills, and how many SessionReader copies
        // out of a shared block.
        item.elements.assign(ElementCount(item.layout, item.address, item.values), 0);
    }
}

void LimitFor(Session& session, const ReadItem& item, const Options& options)
{
    const std::size_t most = item.maxPerRequest != 0 ? item.maxPerRequest : static_cast<std::size_t>(options.maxPerRequest);
    session.LimitPerRequest(most, static_cast<std::size_t>(item.layout.elementsPerValue));
}

std::optional<int> ShownDecimals(const ReadItem& item)
{
    // The tag's own decimals win, even without a scale. A whole number scaled by 0.01 gets 2,
    // while an F32 with the same scale gets none. Bits are tested first, so their layout's type is
    // not consulted.
    if (item.decimals) return item.decimals;
    if (!item.scale || (item.layout.shape != Shape::Bits && FloatingPoint(item.layout.type))) return std::nullopt;
    return ScaleDecimals(*item.scale);
}

bool ScaledOutOfRange(const ReadItem& item)
{
    if (!item.scale) return false;
    // Checks the raw values, before any scaling. One value that overflows is enough to fail the
    // whole item.
    for (const TypedValue& value : DecodeValues(item.layout, item.elements)) {
        if (ScaleOverflows(value, *item.scale)) return true;
    }
    return false;
}

std::vector<TypedValue> ShownValues(const ReadItem& item)
{
    std::vector<TypedValue> values = DecodeValues(item.layout, item.elements);
    ApplyScale(item, values);
    return values;
}

Reading ReadingOf(const ReadItem& item, unsigned station, const ReadMoment& moment)
{
    Reading reading = ElementsReading(item.layout, item.reference, station, item.elements, moment);
    reading.name = item.name;
    reading.asked = item.values;
    // The same step as in ShownValues, so a reading and the plain shown values agree.
    ApplyScale(item, reading.values);
    reading.decimals = ShownDecimals(item);
    reading.unit = item.unit;
    return reading;
}

}  // namespace mbrtu::host
