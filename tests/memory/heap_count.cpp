/*
 * Passes each heap call on to the real allocator, first adding one to a shared counter if the flag
 * is set. The operators go straight to the real functions and not through the wrappers, so one new
 * or delete counts once, and the array and sized forms keep to that by forwarding to the plain
 * ones.
 */
#include "tests/memory/heap_count.h"

#include <cstddef>
#include <new>

namespace mbrtu::test::heap {
bool counting = false;
int calls = 0;
}  // namespace mbrtu::test::heap

namespace {
void Count()
{
    if (mbrtu::test::heap::counting) ++mbrtu::test::heap::calls;
}
}  // namespace

extern "C" {
void* __real_malloc(std::size_t n);
void* __real_calloc(std::size_t n, std::size_t size);
void* __real_realloc(void* p, std::size_t n);
void __real_free(void* p);

void* __wrap_malloc(std::size_t n)
{
    Count();
    return __real_malloc(n);
}
void* __wrap_calloc(std::size_t n, std::size_t size)
{
    Count();
    return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, std::size_t n)
{
    Count();
    return __real_realloc(p, n);
}
void __wrap_free(void* p)
{
    Count();
    __real_free(p);
}
}

void* operator new(std::size_t n)
{
    Count();
    // A zero-byte new must still yield a non-null pointer.
    if (void* p = __real_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept
{
    Count();
    __real_free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
