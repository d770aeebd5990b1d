#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qiro::render
{

// The transport an offline render shows the processor: playing from the start of the file,
// with the position of each block's first sample. No tempo: a file has none.
class RenderTransport : public juce::AudioPlayHead
{
public:
    // Set by the renderer before each block, on the thread that then processes it.
    void moveTo(juce::int64 sample, double sampleRate)
    {
        position = sample;
        rate = sampleRate;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setTimeInSamples(position);
        if (rate > 0.0)
            info.setTimeInSeconds((double) position / rate);
        return info;
    }

private:
    juce::int64 position = 0;
    double rate = 0.0;
};

} // namespace qiro::render
