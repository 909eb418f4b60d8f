/*
 * Replaces the global allocation operators so that each allocation through them raises the count
 * of the innermost live counter on the calling thread. Without a counter they just allocate.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // Per thread, so other threads do not disturb a count. Both start as constant null pointers,
    // which makes them usable by allocations during static initialisation.
    thread_local ScopedAllocationCounter* activeCounter = nullptr;
    thread_local int* activeCount = nullptr;

    void* allocate (std::size_t size)
    {
        if (activeCount != nullptr)
            ++*activeCount;

        // malloc may return null for size 0, but operator new must not.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (activeCount != nullptr)
            ++*activeCount;

        const auto align = static_cast<std::size_t> (alignment);
        // aligned_alloc wants a multiple of the alignment: 40 bytes at 32 become 64.
        const auto rounded = (size + align - 1) / align * align;

        if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return p;

        throw std::bad_alloc();
    }
}

// Counters nest: an inner one takes over and the outer one pauses until it is gone, so they must
// be destroyed in reverse order.
ScopedAllocationCounter::ScopedAllocationCounter()
    : previous (activeCounter)
{
    activeCounter = this;
    activeCount = &allocations;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
    activeCount = previous != nullptr ? &previous->allocations : nullptr;
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

// free accepts memory from both malloc and aligned_alloc, so all forms can share it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
