// What one call through slot 3 may do on the line and must do to the
// slave's tables and the host's buffer, worked out from the address alone.
#pragma once

#include <cstdint>
#include <span>

#include "fuzz/line_model.h"
#include "mbrtu/abi.h"

namespace mbrtu::fuzz {

struct Call {
    bool doubled = false;  // the TianHong entry
    RegAddress address{};
    int32_t direction = 0;
    int32_t count = 0;  // as the host passed it
};

enum class Service {
    Refused,    // fails with no request on the line
    Served,     // with a sound slave every element in the 16-bit space succeeds
    Unsettled,  // served in some way the driver is free to choose: only the line checks apply
};

bool IsWordArea(const Call& c);
// The count after the generic entry's even rounding of area "D".
int32_t EffectiveCount(const Call& c);
Service ServiceOf(const Call& c);

// The table the call's requests may use, and the elements of it the whole
// call covers, computed without wrapping (they may lie outside 0..65535).
struct Reach {
    Table table = Table::None;
    int64_t first = 0, end = 0;
};
Reach ReachOf(const Call& c);

// True when a request with this function belongs to the call.
bool FunctionAllowed(const Call& c, uint8_t function);

// The largest number of elements one successful read request can fill.
int32_t ReadElementsPerRequest(const Call& c);
// Elements a read of this call fills in one request when it starts with
// element 0: the whole count, or less when the first request is cut.
int32_t FirstReadChunk(const Call& c);

// Element e of a read as a sound slave with `t` answers it; false when the
// element lies outside the 16-bit space.
bool ExpectedRead(const Call& c, const Tables& t, int32_t e, uint16_t& value);

// Applies a successful write of `elements` to `t`; false when some element
// lies outside the 16-bit space.
bool ApplyWrite(const Call& c, Tables& t, std::span<const uint16_t> elements);

}  // namespace mbrtu::fuzz
