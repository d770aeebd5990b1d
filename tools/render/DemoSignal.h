#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qiro::render
{

// The built-in demo: a short bell tune with a bass line in steady tape hiss, the kind of
// material the product is made for. The same samples every time.
struct DemoSignal
{
    static constexpr double SAMPLE_RATE = 48000.0;
    static constexpr double SECONDS = 12.0;
    static constexpr double HISS_DB = -40.0;

    // Bells in tape hiss: stereo, 12 s at `sampleRate`.
    static juce::AudioBuffer<float> bellsInTapeHiss(double sampleRate = SAMPLE_RATE);

    // Adds tape hiss whose RMS over the buffer is `levelDb` on every channel.
    static void addTapeHiss(juce::AudioBuffer<float>& buffer, double levelDb);

    // Adds a decaying sine (a two-pole resonator) starting one sample after `startSample`.
    static void addPartial(juce::AudioBuffer<float>& buffer, double sampleRate, int startSample, double hz,
                           double amplitude, double decaySeconds, double leftGain, double rightGain);
};

} // namespace qiro::render
