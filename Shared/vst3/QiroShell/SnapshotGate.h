#pragma once

#include <juce_core/juce_core.h>

namespace qiro
{

// Between the editor's ticks and the page: a snapshot that repeats the last one sent word for
// word (an open window with no audio flowing) goes out at most every REPEAT_MS, so the page still
// hears from the plug-in twice a second, well within the second after which a face takes the
// plug-in for gone; any change goes out at once. Message thread.
class SnapshotGate
{
public:
    static constexpr double REPEAT_MS = 500.0;

    // Whether the snapshot `json`, due at `nowMs`, goes out; one that does is remembered.
    bool pass(const juce::String& json, double nowMs);

private:
    juce::String last;
    double lastAt = 0.0;
    bool sent = false;
};

} // namespace qiro
