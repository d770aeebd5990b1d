/*
 * Synthesizes a repeatable stereo test sound from decaying sines and filtered noise.
 * bellsInTapeHiss sums the tune and bass tables into a cleared buffer through addPartial, fades
 * the end, then lays the hiss on top. The earliest note starts at 2 s, so the sound opens with
 * hiss alone. The helpers add to what the buffer holds, so their order matters only around the
 * fade.
 */
#include "DemoSignal.h"

#include "Mulberry32.h"

#include <cmath>
#include <vector>

namespace qiro::render
{
namespace
{

struct Note
{
    double start, hz;
};
// The frequency is a multiple of the note's, the amplitude is linear, and the decay is the time in
// seconds to fall to 1/e.
struct Partial
{
    double multiple, amplitude, decay;
};

// clang-format off
const Note TUNE[] = { { 2.0, 587.33 }, { 3.0, 698.46 }, { 4.0, 880.0 }, { 5.0, 783.99 },
                      { 6.2, 698.46 }, { 7.2, 587.33 }, { 8.2, 523.25 }, { 9.2, 587.33 } };
// clang-format on
const Partial BELL[] = { { 1.0, 0.16, 1.0 }, { 2.0, 0.07, 0.6 }, { 2.76, 0.05, 0.4 }, { 5.4, 0.025, 0.2 } };

const Note BASS[] = { { 2.0, 146.83 }, { 6.2, 116.54 }, { 8.2, 130.81 } };
const Partial BASS_PARTIALS[] = { { 1.0, 0.12, 1.4 }, { 2.0, 0.05, 0.6 } };

constexpr double PAN = 0.2;
constexpr double FADE_SECONDS = 0.5;

void fadeOutEnd(juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int n = buffer.getNumSamples();
    const int fade = juce::jmin(n, (int) std::lround(FADE_SECONDS * sampleRate));
    if (fade > 0)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp(c, n - fade, fade, 1.0f, 0.0f);
}

} // namespace

void DemoSignal::addPartial(juce::AudioBuffer<float>& buffer, double sampleRate, int startSample, double hz,
                            double amplitude, double decaySeconds, double leftGain, double rightGain)
{
    // Partials near or above half the sample rate would alias, so they are left out: at 8000 Hz
    // the limit is 3600 Hz, and the 880 Hz bell loses its 5.4 partial at 4752 Hz.
    if (hz > 0.45 * sampleRate)
        return;
    const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    const double r = std::exp(-1.0 / (decaySeconds * sampleRate));
    const double a1 = 2.0 * r * std::cos(w), a2 = r * r;

    const int first = startSample + 1;
    // After 8 decay times the level is down to e^-8, about -69 dB, and the rest is not computed.
    const int length = (int) std::ceil(8.0 * decaySeconds * sampleRate);
    const int last = juce::jmin(buffer.getNumSamples(), first + length);
    const bool stereo = buffer.getNumChannels() > 1;

    // The recurrence yields amplitude * r^k * sin((k + 1) * w) at sample first + k without calling
    // sin again. The sine's zero would fall on startSample itself, which is why writing begins one
    // sample later.
    double y = amplitude * std::sin(w), previous = 0.0;
    for (int i = first; i < last; ++i)
    {
        buffer.addSample(0, i, (float) (y * leftGain));
        if (stereo)
            buffer.addSample(1, i, (float) (y * rightGain));
        const double next = a1 * y - a2 * previous;
        previous = y;
        y = next;
    }
}

void DemoSignal::addTapeHiss(juce::AudioBuffer<float>& buffer, double levelDb)
{
    const int n = buffer.getNumSamples();
    if (n == 0)
        return;
    std::vector<double> hiss((size_t) n);
    const double target = std::pow(10.0, levelDb / 20.0);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // A fixed seed per channel (31, then 132) keeps the result repeatable while the channels
        // get different noise.
        Mulberry32 random((uint32_t) (31 + 101 * c));
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, sumSquares = 0.0;
        for (auto& s : hiss)
        {
            const double w = random.next() * 2.0 - 1.0;
            // Three one-pole low-passes with different corners tilt the white noise towards the
            // low end; the direct share of w keeps some hiss on top.
            b0 = 0.99765 * b0 + 0.099046 * w;
            b1 = 0.963 * b1 + 0.2965164 * w;
            b2 = 0.57 * b2 + 1.0526913 * w;
            s = 0.7 * (b0 + b1 + b2 + 0.1848 * w) + 0.6 * w;
            sumSquares += s * s;
        }
        const double rms = std::sqrt(sumSquares / n);
        // The gain needs the RMS of the finished noise, hence the separate pass. A level of -40 dB
        // gives a target of 0.01.
        const double gain = rms > 0.0 ? target / rms : 0.0;
        auto* out = buffer.getWritePointer(c);
        for (int i = 0; i < n; ++i)
            out[i] += (float) (hiss[(size_t) i] * gain);
    }
}

juce::AudioBuffer<float> DemoSignal::bellsInTapeHiss(double sampleRate)
{
    juce::AudioBuffer<float> buffer(2, (int) std::lround(SECONDS * sampleRate));
    buffer.clear();

    int index = 0;
    for (const auto& note : TUNE)
    {
        // Notes alternate sides, starting on the left: a pan of -0.2 gives gains of 1.2 left and
        // 0.8 right.
        const double pan = (index++ % 2 == 0) ? -PAN : PAN;
        const int start = (int) std::lround(note.start * sampleRate);
        for (const auto& p : BELL)
            addPartial(buffer, sampleRate, start, note.hz * p.multiple, p.amplitude, p.decay, 1.0 - pan, 1.0 + pan);
    }
    for (const auto& note : BASS)
    {
        const int start = (int) std::lround(note.start * sampleRate);
        for (const auto& p : BASS_PARTIALS)
            addPartial(buffer, sampleRate, start, note.hz * p.multiple, p.amplitude, p.decay, 1.0, 1.0);
    }

    // The last notes still ring at 12 s and would end in a click. Fading before the hiss is added
    // keeps the hiss steady to the last sample.
    fadeOutEnd(buffer, sampleRate);
    addTapeHiss(buffer, HISS_DB);
    return buffer;
}

} // namespace qiro::render
