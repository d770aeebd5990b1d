#pragma once

#include "ProfileLevels.h"

#include <array>
#include <mutex>

namespace denoise
{

// The profile the engine saves with its state and sends to the page. Message thread only
// (storeLock guards it against a state save on another non-audio thread).
class KeptProfile
{
public:
    // db holds PROFN levels; seconds is how long LEARN heard for it, 0 for one from outside.
    void keep(const float* db, double fs, double seconds);
    void forget();

    // Calls use(const float* db, double fs, double seconds) under the lock when a profile is
    // kept; returns whether one was.
    template <typename Use>
    bool with(Use&& use) const
    {
        std::lock_guard<std::mutex> held(storeLock);
        if (!hasStored)
            return false;
        use(static_cast<const float*>(storedDb.data()), storedFs, storedSeconds);
        return true;
    }

private:
    mutable std::mutex storeLock;
    // Written and read under storeLock, never by the audio thread.
    std::array<float, profile::PROFN> storedDb {};
    double storedFs = 0.0;
    double storedSeconds = 0.0;
    bool hasStored = false;
};

} // namespace denoise
