// The --all-orders table.
#include "host/report/all_orders.h"

#include "host/report/reading_cells.h"
#include "host/values/byte_order.h"

namespace mbrtu::host {

Table AllOrdersTable(const Layout& layout, const Reference& reference, const std::vector<uint16_t>& elements, bool typeGiven)
{
    Table table;
    table.columns = {"reference", "type"};
    for (const ByteOrder order : AllByteOrders) table.columns.emplace_back(ByteOrderName(order));

    std::vector<ValueType> types{layout.type};
    // These three are all 32 bits wide, so the same elements can be decoded as each of them in
    // turn.
    if (!typeGiven) types = {ValueType::U32, ValueType::I32, ValueType::F32};
    const auto n = static_cast<std::size_t>(layout.elementsPerValue);
    // Only whole values get rows: with n 2 and five elements, first is 0 and then 2, and the fifth
    // element is left out. n must be at least 1 for first to advance.
    for (std::size_t first = 0; first + n <= elements.size(); first += n) {
        const std::vector<uint16_t> one(elements.begin() + static_cast<std::ptrdiff_t>(first),
                                        elements.begin() + static_cast<std::ptrdiff_t>(first + n));
        for (const ValueType type : types) {
            std::vector<Cell> row{Cell{ValueReference(layout, reference, first / n)}, Cell{TypeName(type)}};
            for (const ByteOrder order : AllByteOrders) {
                Layout shown = layout;
                shown.type = type;
                shown.order = order;
                // one holds exactly the elements of one value, so the front of the decoded list is
                // that value.
                row.push_back(ValueCell(DecodeValues(shown, one).front()));
            }
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

Table AllOrdersRows(const Table& orders, const Layout& layout, const ReadMoment& moment, unsigned station)
{
    constexpr std::size_t FirstOrderColumn = 2;  // after reference and type
    std::size_t chosen = FirstOrderColumn;
    // An order at index 2 of AllByteOrders sits in column 4, as AllOrdersTable adds its columns in
    // that same sequence.
    for (std::size_t k = 0; k < AllByteOrders.size(); ++k) {
        if (AllByteOrders[k] == layout.order) chosen = FirstOrderColumn + k;
    }
    Table rows;
    rows.columns = ValueRowColumns();
    rows.columns.insert(rows.columns.end(), orders.columns.begin() + FirstOrderColumn, orders.columns.end());
    for (const std::vector<Cell>& order : orders.rows) {
        // Cells 0 and 1 are the reference and type that AllOrdersTable puts first; a change to its
        // leading columns must be made here and in FirstOrderColumn too.
        std::vector<Cell> row = ValueRow(moment, station, order[0].text, order[1].text, order[chosen]);
        row.insert(row.end(), order.begin() + FirstOrderColumn, order.end());
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace mbrtu::host
