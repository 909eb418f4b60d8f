#pragma once

// Counts heap allocations made by the current thread while an instance is alive.
// The test program replaces the global operator new to feed it.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    int count() const noexcept { return allocations; }

private:
    int allocations = 0;
    ScopedAllocationCounter* previous = nullptr;
};
