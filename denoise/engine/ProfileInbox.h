#pragma once

#include "ProfileLevels.h"
#include "SpinLock.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace denoise
{

enum class InboxCommand : int32_t
{
    none = 0,
    take = 1,  // take the profile in the inbox
    clear = 2, // clear the profile
};

// Carries a profile change from the message thread to the audio thread's working profile. The
// message thread waits for the lock; the audio thread tries it once per block and leaves the
// command for a later block when it is busy. A newer command replaces one not yet applied.
class ProfileInbox
{
public:
    // Message thread. db holds PROFN levels.
    void take(const float* db, double fs) noexcept;
    void clear() noexcept;

    // Audio thread: applies a waiting command if the lock can be had at once. For take, the
    // levels and fs are copied into db (PROFN levels) and fs. Returns the command applied.
    InboxCommand tryApply(float* db, double& fs) noexcept;

    // As tryApply, but waits for the lock (the engine's start, with the audio stopped).
    InboxCommand applyWaiting(float* db, double& fs) noexcept;

private:
    InboxCommand applyHeld(float* db, double& fs) noexcept;

    SpinLock inboxLock;
    // Written by the message thread under inboxLock, read by the audio thread under it.
    std::array<float, profile::PROFN> inboxDb {};
    double inboxFs = 0.0;
    // Set by the message thread under inboxLock, exchanged for none by the audio thread under it;
    // the audio thread also reads it without the lock to skip the try when nothing waits.
    std::atomic<int32_t> inboxCommand { 0 };
};

} // namespace denoise
