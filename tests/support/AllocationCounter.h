#pragma once
// Counts the heap allocations the calling thread makes, so that a test can
// show a call that allocates nothing: replaces the global operator new and
// delete of the test program. Include it in one source of a program only.

#include <cstdlib>
#include <new>

namespace AllocationCounter {
inline thread_local long Count = 0;
}

void *operator new(std::size_t size)
{
    ++AllocationCounter::Count;
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
