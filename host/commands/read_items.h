// What read, poll and check read: the tags of a --tags file, or the
// references on the command line, each with its own type and order
// (REF/TYPE/ORDER), translated and laid out before anything is sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/base/reference.h"
#include "host/binding/session.h"
#include "host/commands/options.h"
#include "host/report/reading_cells.h"
#include "host/tags/tag_file.h"
#include "host/values/value_notation.h"
#include "host/values/values.h"

namespace mbrtu::host {

struct ReadItem {
    std::string name;  // the tag's name; the reference (with its COUNT) without a tag list
    Reference reference;
    ValueSpec spec;
    bool typed = false;  // the reference named its own type or order
    std::size_t values = 1;
    std::optional<double> scale;
    std::optional<int> decimals;  // the tag's own decimals, over what its scale gives
    std::string unit;
    std::string description;
    std::string chart;              // the report's chart it shares; empty: one of its own
    std::size_t maxPerRequest = 0;  // 0: --max-per-request
    bool tag = false;
    // Set by BindItems.
    RegAddress address{};
    Layout layout;
    std::vector<uint16_t> elements;
};

// REF[/TYPE[/ORDER]] [COUNT]...: a plain number after a reference is its
// COUNT (when counts are taken). Refuses a read of station 0.
std::vector<ReadItem> ItemsFromOperands(const std::vector<std::string>& operands, const Options& options, const char* command,
                                        bool counts);

// The tags of the list, in its order.
std::vector<ReadItem> ItemsFromTags(const TagList& list);

// Each item translated by the driver and laid out; a tag list's refusals
// name the line and column. Nothing is sent.
void BindItems(std::vector<ReadItem>& items, Session& session, const Options& options, const TagList* list);

// The access of the item as the session should cut it.
void LimitFor(Session& session, const ReadItem& item, const Options& options);

// The decimals the item's numbers are shown to: the tag's own, else for a
// scaled whole number the scale's (0.01: 2); none for the shortest text
// (a floating-point number keeps every digit it has).
std::optional<int> ShownDecimals(const ReadItem& item);

// The values of the last read as shown: each number times the tag's scale
// where it has one, to the item's decimals.
std::vector<TypedValue> ShownValues(const ReadItem& item);

// Why the last read, good on the line, has no value to show: its scale
// takes a number out of range. A read that says so has failed.
inline constexpr const char* OutOfRangeFailure = "out of range";
inline constexpr const char* OutOfRangeCause = "the scaled value is out of range";
bool ScaledOutOfRange(const ReadItem& item);

// The last read of the item as every output shows it: its values as shown
// (none when it failed), its type, its name and unit.
Reading ReadingOf(const ReadItem& item, unsigned station, const ReadMoment& moment);

}  // namespace mbrtu::host
