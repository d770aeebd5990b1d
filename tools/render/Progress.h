#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qiro::render
{

// A one-line progress bar, redrawn in place only when its shown percentage changes. Shown only
// when enabled (stderr is a terminal and the material is long enough to wait for).
class Progress
{
public:
    using Write = std::function<void(const juce::String&)>;

    Progress(bool enabled, Write write);

    // Whether a bar is worth showing for this much audio on this stream.
    static bool wanted(bool streamIsTerminal, double seconds);

    void update(juce::int64 done, juce::int64 total);
    // Clears the bar so the next line starts clean.
    void finish();

    static constexpr double MIN_SECONDS = 5.0;
    static constexpr int WIDTH = 40;

private:
    const bool enabled;
    Write write;
    int shownPercent = -1;
};

} // namespace qiro::render
