#pragma once

#include "LearnStats.h"
#include "ProfileLevels.h"
#include "SpinLock.h"

#include <array>
#include <atomic>

namespace denoise
{

// Carries the outcome of a LEARN from the audio thread to the message thread. The audio thread
// never waits: when the lock is busy the outcome stays pending and is offered again at the end
// of every block. An outcome not yet collected is replaced by a newer one.
class LearnOutbox
{
public:
    struct Collected
    {
        LearnOutcome kind = LearnOutcome::none;
        double seconds = 0.0;
        double fs = 0.0;
        const float* db = nullptr; // PROFN levels for a learned outcome, valid inside the call
    };

    // Audio thread. Records the outcome and tries to post it once; for a learned outcome the
    // profile db (PROFN levels) at fs goes with it.
    void post(LearnOutcome kind, double seconds, const float* db, double fs) noexcept;

    // Audio thread, end of every block: posts a pending outcome again if the last try failed,
    // with the profile as it is now.
    void retry(const float* db, double fs) noexcept;

    bool pending() const noexcept { return outcomePending; }

    // Message thread. If an outcome is ready, takes the lock (waiting), and calls
    // use(const Collected&) while holding it; returns the kind collected (none if nothing).
    template <typename Use>
    LearnOutcome collect(Use&& use)
    {
        if (!outboxReady.load(std::memory_order_acquire))
            return LearnOutcome::none;

        SpinLockWait held(outboxLock);
        if (!outboxReady.exchange(false, std::memory_order_acq_rel))
            return LearnOutcome::none;

        Collected c;
        c.kind = static_cast<LearnOutcome>(outboxKind);
        c.seconds = outboxSeconds;
        c.fs = outboxFs;
        c.db = outboxDb.data();
        use(static_cast<const Collected&>(c));
        return c.kind;
    }

private:
    bool tryPost(const float* db, double fs) noexcept;

    // Audio thread only: the outcome of the last LEARN.
    LearnOutcome outcomeKind = LearnOutcome::none;
    double outcomeSeconds = 0.0;
    bool outcomePending = false;

    SpinLock outboxLock;
    // Written by the audio thread under outboxLock, read by the message thread under it.
    std::array<float, profile::PROFN> outboxDb {};
    double outboxFs = 0.0;
    double outboxSeconds = 0.0;
    int32_t outboxKind = 0;
    // Set by the audio thread (under outboxLock), cleared by the message thread (under it).
    std::atomic<bool> outboxReady { false };
};

} // namespace denoise
