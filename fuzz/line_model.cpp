/*
 * Holds the fuzzed slave's pristine and live tables, and checks each frame passed to it while
 * parsing it into a request.
 */
#include "fuzz/line_model.h"

#include <cstring>

#include "fuzz/violation.h"

namespace mbrtu::fuzz {
namespace {

Tables* MakePristine()
{
    auto* t = new Tables;
    t->FillPattern();
    return t;
}

}  // namespace

const Tables& Pristine()
{
    static const Tables* pristine = MakePristine();
    return *pristine;
}

Tables& Live()
{
    static Tables* live = new Tables(Pristine());
    return *live;
}

void ResetLive()
{
    Tables& t = Live();
    // Only coils and holding registers are restored; a change to the other tables would carry over
    // into the next run.
    std::memcpy(t.coils.data(), Pristine().coils.data(), sizeof t.coils);
    std::memcpy(t.holdingRegisters.data(), Pristine().holdingRegisters.data(), sizeof t.holdingRegisters);
}

Request CheckRequest(std::span<const uint8_t> frame)
{
    test::Violation v = test::Violation::None;
    const Request r = test::ParseRequest(frame, v);
    FUZZ_CHECK(v == test::Violation::None, test::Describe(v));
    return r;
}

}  // namespace mbrtu::fuzz
