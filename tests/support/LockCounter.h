#pragma once

// Counts pthread mutex locks taken by the current thread while an instance is alive. The test
// program interposes pthread_mutex_lock and pthread_mutex_trylock to feed it; every lock the
// framework or the standard library takes goes through them.
class ScopedLockCounter
{
public:
    ScopedLockCounter();
    ~ScopedLockCounter();

    int count() const noexcept { return locks; }

private:
    int locks = 0;
    ScopedLockCounter* previous = nullptr;
};
