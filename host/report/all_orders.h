// One read value in every byte order side by side: the quickest way to find
// the order a device keeps its 32- and 64-bit values in.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/reference.h"
#include "host/report/output.h"
#include "host/values/values.h"

namespace mbrtu::host {

// A row per value (per type, u32 i32 f32, when no --type was given), a
// column per order.
Table AllOrdersTable(const Layout& layout, const Reference& reference, const std::vector<uint16_t>& elements, bool typeGiven);

}  // namespace mbrtu::host
