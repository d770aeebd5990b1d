#include "SnapshotGate.h"

namespace qiro
{

bool SnapshotGate::pass(const juce::String& json, double nowMs)
{
    if (sent && json == last && nowMs - lastAt < REPEAT_MS)
        return false;
    last = json;
    lastAt = nowMs;
    sent = true;
    return true;
}

} // namespace qiro
