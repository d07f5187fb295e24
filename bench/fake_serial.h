// A serial line inside the process for libmodbus: its read, write, select and
// tcflush calls on one descriptor are served from memory (answered by a
// model slave, or replayed from recorded replies); every other descriptor
// goes to the kernel as usual. libmodbus reaches these through the dynamic
// linker, since the program defines them.
#pragma once

#include <cstddef>

#include "bench/memory_line.h"
#include "bench/model_slave.h"

namespace mbrtu::bench {

// Serves descriptor `fd` from `slave`, keeping each reply in `record` when given.
void FakeSerialAnswer(int fd, ModelSlave* slave, ReplayScript* record);
// Serves descriptor `fd` from the recorded replies, in turn.
void FakeSerialReplay(int fd, const ReplayScript* replay);
void FakeSerialStop();
// Requests the fake line took since it was started: 0 means the calls never reached it.
long FakeSerialRequests();

}  // namespace mbrtu::bench
