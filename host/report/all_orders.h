// One read value in every byte order side by side: the quickest way to find
// the order a device keeps its 32- and 64-bit values in.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/reference.h"
#include "host/report/output.h"
#include "host/report/value_rows.h"
#include "host/values/values.h"

namespace mbrtu::host {

// A row per value (per type, u32 i32 f32, when no --type was given), a
// column per order.
Table AllOrdersTable(const Layout& layout, const Reference& reference, const std::vector<uint16_t>& elements, bool typeGiven);

// The same for scripts: the columns every command's rows have, with the
// value in the layout's order (ABCD, as --all-orders takes no --order) as
// `value`, then a column per order.
Table AllOrdersRows(const Table& orders, const Layout& layout, const ReadMoment& moment, unsigned station);

}  // namespace mbrtu::host
