// A tag list bound to the device: each tag's reference translated by the
// driver and its type laid out, every refusal naming the line and column,
// all before anything is sent.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "host/base/families.h"
#include "host/tags/tag_file.h"
#include "host/values/values.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

struct BoundTag {
    const Tag* tag = nullptr;
    RegAddress address{};
    Layout layout;
    std::size_t elements = 0;  // 16-bit elements of the tag's one value
};

using Translator = std::function<RegAddress(const Reference&)>;
// Whether the driver makes a read of `elements` elements at the reference:
// sends it, or answers it without the line. False when it would refuse it,
// as it does a run past the last address of its table.
using ReadServed = std::function<bool(const Reference&, std::size_t elements)>;

// The station is the one a reference without @STATION reads; the choices give
// the byte order of a tag's 32- or 64-bit value when its order is empty; a
// tag with no type reads its reference's own kind. A tag the driver would
// refuse to read is refused here, so nothing is sent for a list it cannot serve.
std::vector<BoundTag> BindTags(const TagList& list, const LayoutChoices& choices, int station, const Translator& translate,
                               const ReadServed& served, Family family);

}  // namespace mbrtu::host
