// A panel's tag list as a CSV file: a header row naming the columns, then a
// tag a row: name, reference, type, order, and optionally scale, decimals,
// unit, description, max_per_request and chart (tags naming one chart share
// it). Lines starting with '#' are comments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/reference.h"
#include "host/values/value_notation.h"

namespace mbrtu::host {

// Where a field stood in the file, for refusals found after reading it.
struct FilePlace {
    int line = 0;
    int column = 0;  // 1 for the first field
};

struct Tag {
    std::string name;
    Reference reference;
    ValueSpec spec;
    std::optional<double> scale;  // the value shown is the one read times scale
    std::optional<int> decimals;  // shown to this many decimals (over what the scale gives)
    std::string unit;
    std::string description;
    std::string chart;                 // the report's chart it shares with the tags naming the same; empty: one of its own
    std::optional<int> maxPerRequest;  // elements a driver call, for devices that take fewer
    FilePlace referencePlace;
    FilePlace typePlace;
    FilePlace decimalsPlace;
};

struct TagList {
    std::string path;
    std::vector<Tag> tags;
};

inline constexpr int MaxTagMaxPerRequest = 65536;
// The largest tag file read: some ten thousand times a panel's list.
inline constexpr std::size_t MaxTagFileBytes = 4 * 1024 * 1024;

// "tags.csv line 4, column 3 (type): " before the reason.
std::string PlaceText(const std::string& path, const FilePlace& place, const std::string& column);

// The whole file checked before anything is sent; throws HostError
// (BadInput) naming the line and column at fault.
TagList ParseTagList(std::string_view text, const std::string& path);
// The same from a regular file of at most MaxTagFileBytes; anything else is
// refused with the reason, and a stop while it is read throws Stopped.
TagList ReadTagList(const std::string& path);

}  // namespace mbrtu::host
