/*
 * Generates repeatable test signals and reduces buffers to figures a test can compare.
 * hostileInput starts from toneAndNoise and overwrites most of it by time segment, while the
 * measuring functions only read the buffer they are given. Nothing is shared between calls, so
 * equal arguments give equal results.
 */
#include "TestSignals.h"

#include <cmath>
#include <limits>

namespace varnhost
{

juce::AudioBuffer<float> toneAndNoise(int channels, int length, double rate, int seed)
{
    juce::AudioBuffer<float> buffer(channels, length);
    juce::Random random(seed);
    const double step = juce::MathConstants<double>::twoPi * 440.0 / rate;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            // The phase offset of 0.3 rad per channel keeps the channels from being identical.
            // Tone and noise together stay within 0.35.
            const double tone = 0.3 * std::sin(step * i + 0.3 * c);
            const double noise = 0.05 * (2.0 * random.nextDouble() - 1.0);
            buffer.setSample(c, i, static_cast<float>(tone + noise));
        }
    return buffer;
}

juce::AudioBuffer<float> hostileInput(int channels, int length, double rate, int firstRun)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // About 1.4e-42, far below the smallest normal float (about 1.18e-38).
    const float subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;

    auto buffer = toneAndNoise(channels, length, rate, 7);
    juce::Random random(11);
    // At 48 kHz a run is 1440 samples, so all eight kinds take 11520. The floor of 1 keeps the
    // division below valid at tiny rates.
    const int segment = std::max(1, static_cast<int>(0.03 * rate));

    for (int i = 0; i < length; ++i)
    {
        const int kind = (i / segment + firstRun) % 8;
        for (int c = 0; c < channels; ++c)
        {
            float x = buffer.getSample(c, i);
            switch (kind)
            {
                case 0: x = nan; break;
                case 1: x = inf; break;
                case 2: x = -inf; break;
                case 3: x = (i & 1) ? subnormal : -subnormal; break;
                case 4: x = (i & 1) ? 1e30f : -1e30f; break;
                case 5: x = 1.0f; break;
                case 6: x = 1e30f; break;
                default:
                    // About one sample in 50 is replaced: half of those by NaN, a quarter by +Inf,
                    // a quarter by -1e30.
                    if (random.nextInt(50) == 0)
                        x = random.nextBool() ? nan : (random.nextBool() ? inf : -1e30f);
                    break;
            }
            buffer.setSample(c, i, x);
        }
    }
    return buffer;
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(c, i)))
                return false;
    return true;
}

float peakOf(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    // A negative end means the end of the buffer.
    if (to < 0)
        to = buffer.getNumSamples();
    float peak = 0.0f;
    // A NaN never wins this comparison and leaves the peak unchanged; allFinite is what detects
    // it.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < to; ++i)
            peak = std::max(peak, std::abs(buffer.getSample(c, i)));
    return peak;
}

float rmsOf(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    if (to < 0)
        to = buffer.getNumSamples();
    double sum = 0.0;
    long count = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < to; ++i, ++count)
            sum += static_cast<double>(buffer.getSample(c, i)) * buffer.getSample(c, i);
    // All channels are pooled into one mean, and an empty range gives 0.
    return count > 0 ? static_cast<float>(std::sqrt(sum / count)) : 0.0f;
}

// Using both sine and cosine makes the result independent of the tone's phase. Over whole cycles
// an amplitude of 0.3 sums to 0.3 * N / 2, which the factor 2 / N turns back into 0.3. The range
// must not be empty.
float toneLevel(const juce::AudioBuffer<float>& buffer, int from, int to, double rate)
{
    double re = 0.0, im = 0.0;
    const double step = juce::MathConstants<double>::twoPi * 440.0 / rate;
    for (int i = from; i < to; ++i)
    {
        re += buffer.getSample(0, i) * std::cos(step * i);
        im += buffer.getSample(0, i) * std::sin(step * i);
    }
    return static_cast<float>(2.0 * std::sqrt(re * re + im * im) / (to - from));
}

} // namespace varnhost
