#pragma once

#include <atomic>
#include <cstdint>

namespace denoise
{

// A lock on one 32-bit word for the hand-overs between the audio thread and the message thread.
// The audio thread only ever calls tryLock and carries on when it fails; the message thread (and
// the engine's start) call lock, which waits.
class SpinLock
{
public:
    // One compare-exchange from 0 to 1; true when the lock is now held.
    bool tryLock() noexcept;

    // Waits until held: after a failed first try, 20 more immediate tries, then tries with a
    // yield of the time slice between them.
    void lock() noexcept;

    void unlock() noexcept;

private:
    // Written by whichever thread takes or releases the lock.
    std::atomic<int32_t> word { 0 };
};

// Holds a SpinLock for a scope, waiting for it. Message thread only.
class SpinLockWait
{
public:
    explicit SpinLockWait(SpinLock& l) noexcept : held(l) { held.lock(); }
    ~SpinLockWait() { held.unlock(); }
    SpinLockWait(const SpinLockWait&) = delete;
    SpinLockWait& operator=(const SpinLockWait&) = delete;

private:
    SpinLock& held;
};

// Tries a SpinLock once and holds it for the scope if that worked. Safe on the audio thread.
class SpinLockTry
{
public:
    explicit SpinLockTry(SpinLock& l) noexcept : lockRef(l), owns(l.tryLock()) {}
    ~SpinLockTry()
    {
        if (owns)
            lockRef.unlock();
    }
    SpinLockTry(const SpinLockTry&) = delete;
    SpinLockTry& operator=(const SpinLockTry&) = delete;

    bool held() const noexcept { return owns; }

private:
    SpinLock& lockRef;
    const bool owns;
};

} // namespace denoise
