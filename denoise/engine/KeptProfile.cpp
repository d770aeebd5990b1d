/*
 * Stores one profile under a lock; forgetting it only lowers the flag, so the old levels stay but
 * with() no longer hands them out.
 */
#include "KeptProfile.h"

#include <algorithm>

namespace denoise
{

void KeptProfile::keep(const float* db, double fs, double seconds)
{
    std::lock_guard<std::mutex> held(storeLock);
    std::copy(db, db + profile::PROFN, storedDb.begin());
    storedFs = fs;
    storedSeconds = seconds;
    hasStored = true;
}

void KeptProfile::forget()
{
    std::lock_guard<std::mutex> held(storeLock);
    hasStored = false;
}

} // namespace denoise
