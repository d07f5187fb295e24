// The names of the byte orders.
#include "host/values/byte_order.h"

namespace mbrtu::host {

// The match is exact, so "cdab" gives nullopt; the spellings come from ByteOrderName, which keeps
// parsing and printing in step.
std::optional<ByteOrder> ParseByteOrder(std::string_view text)
{
    for (const ByteOrder order : AllByteOrders) {
        if (text == ByteOrderName(order)) return order;
    }
    return std::nullopt;
}

const char* ByteOrderName(ByteOrder order)
{
    switch (order) {
    case ByteOrder::ABCD: return "ABCD";
    case ByteOrder::CDAB: return "CDAB";
    case ByteOrder::BADC: return "BADC";
    case ByteOrder::DCBA: return "DCBA";
    }
    // Reached only by a value outside the enum's four.
    return "ABCD";
}

}  // namespace mbrtu::host
