/*
 * Replaces the two pthread lock functions with versions that add to the calling thread's active
 * counter, then forward to the next definition in the library search order. ScopedLockCounter
 * installs itself in thread-local pointers, so locks on other threads don't reach it.
 */
#include "support/LockCounter.h"

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
    thread_local ScopedLockCounter* activeCounter = nullptr;
    thread_local int* activeCount = nullptr;

    using LockFunction = int (*) (pthread_mutex_t*);

    // Threads racing on the first call may each do the lookup, but they store the same address, so
    // the order doesn't matter.
    std::atomic<LockFunction> nextLock { nullptr }, nextTryLock { nullptr };

    // Counts, then calls the C library's own function, looked up on first use without a
    // static guard: dlsym takes no lock that comes back through these.
    int countAndCall (std::atomic<LockFunction>& next, const char* name, pthread_mutex_t* mutex)
    {
        // Counted before the call, so a trylock that fails still adds 1.
        if (activeCount != nullptr)
            ++*activeCount;

        auto function = next.load (std::memory_order_acquire);

        if (function == nullptr)
        {
            function = reinterpret_cast<LockFunction> (::dlsym (RTLD_NEXT, name));
            next.store (function, std::memory_order_release);
        }

        return function (mutex);
    }
}

ScopedLockCounter::ScopedLockCounter()
    : previous (activeCounter)
{
    activeCounter = this;
    activeCount = &locks;
}

ScopedLockCounter::~ScopedLockCounter()
{
    // Nested counters must end in reverse order. Locks counted by the inner one are not added to
    // the outer one.
    activeCounter = previous;
    activeCount = previous != nullptr ? &previous->locks : nullptr;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    return countAndCall (nextLock, "pthread_mutex_lock", mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    return countAndCall (nextTryLock, "pthread_mutex_trylock", mutex);
}
