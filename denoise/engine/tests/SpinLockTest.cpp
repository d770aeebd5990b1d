/*
 * Checks that a spin lock has one holder at a time, through bare tryLock() and unlock() and
 * through the scoped SpinLockTry and SpinLockWait, and that taking it shows the last holder's
 * writes. A last test drives the two Switches by message name.
 */
#include "denoise/engine/SpinLock.h"
#include "denoise/engine/Switches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace denoise
{

TEST(SpinLock, TryLockTakesOnlyAFreeLock)
{
    SpinLock l;
    EXPECT_TRUE(l.tryLock());
    EXPECT_FALSE(l.tryLock());
    l.unlock();
    EXPECT_TRUE(l.tryLock());
    l.unlock();
}

TEST(SpinLock, ScopedTryReleasesOnlyWhatItTook)
{
    SpinLock l;
    {
        SpinLockTry first(l);
        EXPECT_TRUE(first.held());
        {
            SpinLockTry second(l);
            EXPECT_FALSE(second.held());
        }
        EXPECT_FALSE(l.tryLock()); // the failed try did not release the first one's hold
    }
    EXPECT_TRUE(l.tryLock());
    l.unlock();
}

TEST(SpinLock, WaitingLockGetsTheLockOnceReleasedAndSeesTheOwnersWrites)
{
    SpinLock l;
    int shared = 0;
    std::atomic<bool> holding { false };

    // Taken here but released by the owner thread, so the lock must not be tied to the thread that
    // took it.
    ASSERT_TRUE(l.tryLock());
    std::thread owner([&] {
        holding = true;
        // Keeps the lock a while, so that the wait below likely starts on a taken one.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        shared = 42;
        l.unlock();
    });
    while (!holding)
        std::this_thread::yield();

    {
        SpinLockWait held(l);
        EXPECT_EQ(shared, 42);
    }
    owner.join();
    EXPECT_TRUE(l.tryLock());
    l.unlock();
}

TEST(Switches, LearnAndListenFollowTheirMessagesAndNothingElse)
{
    Switches s;
    EXPECT_FALSE(s.learnRequested());
    EXPECT_FALSE(s.listenRequested());

    s.set("learn", true);
    EXPECT_TRUE(s.learnRequested());
    EXPECT_FALSE(s.listenRequested());

    s.set("listen", 1);
    EXPECT_TRUE(s.listenRequested());

    // Neither a longer name nor another case may switch learn off.
    s.set("learning", false);
    s.set("Learn", false);
    EXPECT_TRUE(s.learnRequested());

    s.set("learn", 0);
    s.set("listen", false);
    EXPECT_FALSE(s.learnRequested());
    EXPECT_FALSE(s.listenRequested());
}

} // namespace denoise
