#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnhost
{

// Programme material: a 440 Hz tone at 0.3 with white noise at 0.05, a little different per
// channel, reproducible from the seed.
juce::AudioBuffer<float> toneAndNoise(int channels, int length, double rate, int seed = 1);

// What a careless host or a broken upstream plug-in may hand over: runs of NaN, +Inf, -Inf,
// subnormals, alternating +-1e30, DC at 1 and at 1e30, and a tone with scattered bad samples,
// in runs of 30 ms; firstRun picks which of the eight comes first.
juce::AudioBuffer<float> hostileInput(int channels, int length, double rate, int firstRun = 0);

bool allFinite(const juce::AudioBuffer<float>& buffer);
float peakOf(const juce::AudioBuffer<float>& buffer, int from = 0, int to = -1);
float rmsOf(const juce::AudioBuffer<float>& buffer, int from = 0, int to = -1);
// Amplitude of the 440 Hz component (toneAndNoise's tone) of channel 0 over [from, to), by
// correlation.
float toneLevel(const juce::AudioBuffer<float>& buffer, int from, int to, double rate);

} // namespace varnhost
