// Heap calls of the whole program, counted while `counting` is set: the
// malloc family through the linker's --wrap, operator new and delete by
// replacement. The wrappers live in their own file, since a linker may leave
// references inside the file that defines them unwrapped.
#pragma once

namespace mbrtu::test::heap {
extern bool counting;
extern int calls;
}  // namespace mbrtu::test::heap
