#pragma once

#include <juce_core/juce_core.h>

namespace qiro
{

// Between the editor's ticks and the page: a snapshot that repeats the last one sent word for
// word (an open window with no audio flowing) goes out at most every REPEAT_MS, so the page still
// hears from the plug-in twice a second, well within the second after which a face takes the
// plug-in for gone; any change goes out at once. It also sets the editor's pace: every TICK_MS
// while snapshots change, and once nothing has changed for SETTLE_MS every REST_TICK_MS, which
// is what the repeats need: two resting ticks make one repeat. Message thread.
class SnapshotGate
{
public:
    static constexpr int TICK_MS = 33;
    static constexpr int REST_TICK_MS = 250;
    // A little under two resting ticks, so that a tick a millisecond early still sends its repeat.
    static constexpr double REPEAT_MS = 480.0;
    static constexpr double SETTLE_MS = 1000.0;

    // Whether the snapshot `json`, due at `nowMs`, goes out; one that does is remembered.
    bool pass(const juce::String& json, double nowMs);
    // The editor's tick period at `nowMs`: resting once nothing has changed for SETTLE_MS.
    int period(double nowMs) const;
    // Something the page shows may have moved (a parameter, a state): back to the quick pace.
    void stir(double nowMs) { changedAt = nowMs; }

private:
    juce::String last;
    double lastAt = 0.0;
    double changedAt = 0.0;
    bool sent = false;
};

} // namespace qiro
