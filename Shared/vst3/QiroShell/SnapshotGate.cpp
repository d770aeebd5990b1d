/*
 * Compares each snapshot with the last one sent; a refused one changes nothing, so the REPEAT_MS
 * wait always runs from the last send.
 */
#include "SnapshotGate.h"

namespace qiro
{

bool SnapshotGate::pass(const juce::String& json, double nowMs)
{
    const bool same = sent && json == last;
    if (same && nowMs - lastAt < REPEAT_MS)
        return false;
    if (!same)
        changedAt = nowMs;
    last = json;
    lastAt = nowMs;
    sent = true;
    return true;
}

int SnapshotGate::period(double nowMs) const
{
    return nowMs - changedAt >= SETTLE_MS ? REST_TICK_MS : TICK_MS;
}

} // namespace qiro
