/*
 * Keeps the outcome of the last LEARN on the audio thread and copies it to the outbox when the
 * lock can be had without waiting.
 */
#include "LearnOutbox.h"

#include <algorithm>

namespace denoise
{

void LearnOutbox::post(LearnOutcome kind, double seconds, const float* db, double fs) noexcept
{
    outcomeKind = kind;
    outcomeSeconds = seconds;
    outcomePending = !tryPost(db, fs);
}

void LearnOutbox::retry(const float* db, double fs) noexcept
{
    if (outcomePending)
        outcomePending = !tryPost(db, fs);
}

bool LearnOutbox::tryPost(const float* db, double fs) noexcept
{
    SpinLockTry held(outboxLock);
    if (!held.held())
        return false;

    outboxKind = static_cast<int32_t>(outcomeKind);
    outboxSeconds = outcomeSeconds;
    if (outcomeKind == LearnOutcome::learned && db != nullptr)
    {
        std::copy(db, db + profile::PROFN, outboxDb.begin());
        outboxFs = fs;
    }
    // Set last and still under the lock, so a collector that sees the flag finds every field
    // written.
    outboxReady.exchange(true, std::memory_order_acq_rel);
    return true;
}

} // namespace denoise
