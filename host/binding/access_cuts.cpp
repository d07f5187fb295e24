/*
 * Splits one register access into consecutive driver calls that respect a per-call limit without
 * breaking up a value. CutAccess settles the step, then Advanced moves the start address on for
 * each cut. The cuts come in order, leave no gaps, and carry the index of their first element so
 * that results can be put back in place.
 */
#include "host/binding/access_cuts.h"

#include <algorithm>
#include <string>

#include "host/base/errors.h"

namespace mbrtu::host {
namespace {

constexpr uint32_t BitsPerRegister = 16;

RegAddress Advanced(const RegAddress& address, std::size_t by, bool bitsInRegisters)
{
    RegAddress a = address;
    if (bitsInRegisters) {
        // Counts from bit 0 of the starting register: offset 100, bit 14, moved by 4 gives
        // position 18, which is offset 101, bit 2.
        const std::size_t position = address.bit + by;
        a.offset = address.offset + static_cast<uint32_t>(position / BitsPerRegister);
        a.bit = static_cast<uint8_t>(position % BitsPerRegister);
        return a;
    }
    a.offset = address.offset + static_cast<uint32_t>(by);
    return a;
}

}  // namespace

std::vector<AccessCut> CutAccess(const RegAddress& address, std::size_t elements, std::size_t maxPerCall,
                                 std::size_t wholeValues, bool bitsInRegisters)
{
    wholeValues = std::max<std::size_t>(wholeValues, 1);
    // "Lamp" reads are served by the driver without a request.
    if (maxPerCall == 0 || elements <= maxPerCall || address.kind == KindStationStatus) {
        return {AccessCut{address, 0, elements}};
    }
    if (maxPerCall < wholeValues) {
        FailBadInput("--max-per-request " + std::to_string(maxPerCall) + " is smaller than one value here (" +
                     std::to_string(wholeValues) + " elements, which go in one request)");
    }
    // Rounds the limit down to whole values: a limit of 5 with values of 2 steps by 4, so 10
    // elements go as 4, 4 and 2. The check above keeps the step from being 0, which would loop
    // forever.
    const std::size_t step = maxPerCall / wholeValues * wholeValues;
    std::vector<AccessCut> cuts;
    for (std::size_t first = 0; first < elements; first += step) {
        cuts.push_back(AccessCut{Advanced(address, first, bitsInRegisters), first, std::min(step, elements - first)});
    }
    return cuts;
}

}  // namespace mbrtu::host
