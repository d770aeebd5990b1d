/*
 * Keeps one waiting change and copies it into the caller's buffers. Writers set the command under
 * the lock, after the data it needs. Both apply routes end in applyHeld, which relies on that lock
 * being held.
 */
#include "ProfileInbox.h"

#include <algorithm>

namespace denoise
{

void ProfileInbox::take(const float* db, double fs) noexcept
{
    SpinLockWait held(inboxLock);
    std::copy(db, db + profile::PROFN, inboxDb.begin());
    inboxFs = fs;
    inboxCommand.exchange(static_cast<int32_t>(InboxCommand::take), std::memory_order_acq_rel);
}

void ProfileInbox::clear() noexcept
{
    SpinLockWait held(inboxLock);
    inboxCommand.exchange(static_cast<int32_t>(InboxCommand::clear), std::memory_order_acq_rel);
}

InboxCommand ProfileInbox::tryApply(float* db, double& fs) noexcept
{
    if (inboxCommand.load(std::memory_order_acquire) == 0)
        return InboxCommand::none;

    SpinLockTry held(inboxLock);
    // A failed try reports none but leaves the command set, so a later call still finds it.
    if (!held.held())
        return InboxCommand::none;
    return applyHeld(db, fs);
}

InboxCommand ProfileInbox::applyWaiting(float* db, double& fs) noexcept
{
    SpinLockWait held(inboxLock);
    return applyHeld(db, fs);
}

InboxCommand ProfileInbox::applyHeld(float* db, double& fs) noexcept
{
    const auto command = static_cast<InboxCommand>(inboxCommand.exchange(0, std::memory_order_acq_rel));
    // For clear, db and fs stay untouched, so the caller must act on the returned kind.
    if (command == InboxCommand::take)
    {
        std::copy(inboxDb.begin(), inboxDb.end(), db);
        fs = inboxFs;
    }
    return command;
}

} // namespace denoise
