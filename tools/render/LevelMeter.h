#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qiro::render
{

// Peak and RMS over everything it has been shown, all channels together, for the summary.
class LevelMeter
{
public:
    void add(const juce::AudioBuffer<float>& block, int offset, int n);

    double peakDb() const;
    double rmsDb() const;

    // "-23.4 dBFS", or "-inf dBFS" for silence.
    static juce::String describe(double db);

private:
    double peak = 0.0;
    double sumSquares = 0.0;
    juce::int64 count = 0;
};

} // namespace qiro::render
