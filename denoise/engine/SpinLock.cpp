/*
 * Pairs an acquiring swap from 0 to 1 with a releasing write of 0, so each holder sees the
 * previous holder's writes.
 */
#include "SpinLock.h"

#include <thread>

namespace denoise
{

namespace
{
constexpr int IMMEDIATE_TRIES = 20;
}

bool SpinLock::tryLock() noexcept
{
    int32_t expected = 0;
    return word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

// Not recursive: a holder calling this waits forever.
void SpinLock::lock() noexcept
{
    if (tryLock())
        return;

    for (int i = 0; i < IMMEDIATE_TRIES; ++i)
        if (tryLock())
            return;

    while (!tryLock())
        std::this_thread::yield();
}

void SpinLock::unlock() noexcept
{
    word.exchange(0, std::memory_order_release);
}

} // namespace denoise
