// A broken invariant ends the fuzz run: libFuzzer keeps the input that did it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace mbrtu::fuzz {

// What the current input asked for, printed with every violation.
inline char CallContext[512] = "";

[[noreturn]] inline void Violation(const char* file, int line, const char* condition, const char* what)
{
    std::fprintf(stderr, "\n== invariant broken at %s:%d: %s\n   %s\n   call: %s\n", file, line, what, condition, CallContext);
    std::abort();
}

}  // namespace mbrtu::fuzz

#define FUZZ_CHECK(condition, what)                                                       \
    do {                                                                                  \
        if (!(condition)) ::mbrtu::fuzz::Violation(__FILE__, __LINE__, #condition, what); \
    } while (0)
