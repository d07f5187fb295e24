// Replays the fuzz seeds and every past finding through the fuzz targets'
// bodies. A broken invariant aborts with the input's call printed.
#include <gtest/gtest.h>

#include "fuzz/targets.h"
#include "tests/fuzz_regressions/regression_inputs.h"

namespace mbrtu::fuzz {
namespace {

void Replay(const RegressionInput* inputs, int (*target)(std::span<const uint8_t>))
{
    int replayed = 0;
    for (const RegressionInput* in = inputs; in->name != nullptr; ++in, ++replayed) {
        SCOPED_TRACE(in->name);
        EXPECT_EQ(target({in->bytes, in->size}), 0);
    }
    EXPECT_GT(replayed, 0) << "no inputs compiled in";
}

TEST(FuzzRegressions, LineInputsKeepEveryInvariant) { Replay(lineInputs, RunLine); }
TEST(FuzzRegressions, ReferenceInputsKeepEveryInvariant) { Replay(referencesInputs, RunReferences); }
TEST(FuzzRegressions, TagListInputsKeepEveryInvariant) { Replay(tagsInputs, RunTagList); }

}  // namespace
}  // namespace mbrtu::fuzz
