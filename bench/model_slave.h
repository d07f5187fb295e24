// The benchmarks answer from the tests' in-memory slave: no heap, replies
// built in a fixed frame, the traffic counted.
#pragma once

#include "tests/support/model_slave.h"

namespace mbrtu::bench {

using test::Frame;
using test::MaxFrameBytes;
using test::ModelSlave;

}  // namespace mbrtu::bench
