#pragma once

#include "denoise/engine/DenoiseEngine.h"
#include "denoise/engine/Settings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace denoise::test
{

using Settings = std::array<float, NUM_SETTINGS>;

// The engine's own defaults, adaptive (at the table's Balanced).
inline Settings defaultSettings()
{
    Settings s = defaultValues();
    s[MODE] = 1.0f;
    return s;
}

struct Stereo
{
    std::vector<float> L, R;
    size_t size() const { return L.size(); }
};

// Drives a denoise::Engine through the frame's process(), in blocks of a chosen size.
class EngineDriver
{
public:
    explicit EngineDriver(double fs = 48000.0, Settings s = defaultSettings()) : settings(s), rate(fs)
    {
        engine.prepare(fs, 4096, 2);
        // As with an open editor, so that the screen data is kept.
        engine.watchScreen(true);
    }

    Stereo process(const Stereo& in, int block = 512)
    {
        Stereo out = in;
        juce::AudioBuffer<float> buf(2, block);
        for (size_t off = 0; off < in.size(); off += static_cast<size_t>(block))
        {
            const int n = static_cast<int>(std::min(static_cast<size_t>(block), in.size() - off));
            juce::AudioBuffer<float> view(buf.getArrayOfWritePointers(), 2, n);
            std::copy_n(in.L.data() + off, n, view.getWritePointer(0));
            std::copy_n(in.R.data() + off, n, view.getWritePointer(1));
            engine.process(view, settings.data(), host);
            std::copy_n(view.getReadPointer(0), n, out.L.data() + off);
            std::copy_n(view.getReadPointer(1), n, out.R.data() + off);
        }
        return out;
    }

    void setSwitch(const char* key, bool on)
    {
        auto* obj = new juce::DynamicObject();
        obj->setProperty("type", "set");
        obj->setProperty("k", key);
        obj->setProperty("v", on);
        engine.receive(juce::var(obj));
    }

    int latency() { return engine.latencyOf(settings.data()); }

    Engine engine;
    Settings settings;
    qiro::HostInfo host;
    double rate;
};

inline Stereo silence(size_t n)
{
    return { std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f) };
}

// Independent white noise in each channel at the given RMS.
inline Stereo whiteNoise(size_t n, double rms, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, rms);
    Stereo s = silence(n);
    for (size_t i = 0; i < n; ++i)
    {
        s.L[i] = static_cast<float>(g(rng));
        s.R[i] = static_cast<float>(g(rng));
    }
    return s;
}

// Independent pink noise (power falling 3 dB per octave from 20 Hz up) in each channel,
// shaped in the frequency domain over a loop of `n` samples (a power of two).
inline Stereo pinkNoise(size_t n, double rmsWanted, double fs, unsigned seed = 2)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    Fft fft;
    fft.build(static_cast<int>(n));
    double* z = fft.spectrum();
    // Hermitian-free complex spectrum: the real and imaginary parts of the result are two
    // independent real signals.
    for (size_t k = 1; k < n; ++k)
    {
        const size_t f = std::min(k, n - k);
        const double hz = static_cast<double>(f) * fs / static_cast<double>(n);
        const double a = hz >= 20.0 ? 1.0 / std::sqrt(hz) : 0.0;
        z[2 * k] = g(rng) * a;
        z[2 * k + 1] = g(rng) * a;
    }
    fft.inverse();
    const double* t = fft.time();
    std::vector<double> re(n), im(n);
    for (size_t i = 0; i < n; ++i)
    {
        re[i] = t[2 * i];
        im[i] = t[2 * i + 1];
    }
    double eL = 0.0, eR = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        eL += re[i] * re[i];
        eR += im[i] * im[i];
    }
    const double sL = rmsWanted / std::sqrt(eL / static_cast<double>(n));
    const double sR = rmsWanted / std::sqrt(eR / static_cast<double>(n));
    Stereo s = silence(n);
    for (size_t i = 0; i < n; ++i)
    {
        s.L[i] = static_cast<float>(re[i] * sL);
        s.R[i] = static_cast<float>(im[i] * sR);
    }
    return s;
}

inline void addSine(Stereo& s, double amplitude, double hz, double fs)
{
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double v = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / fs);
        s.L[i] += static_cast<float>(v);
        s.R[i] += static_cast<float>(v);
    }
}

inline double rms(const std::vector<float>& v, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += static_cast<double>(v[i]) * v[i];
    return std::sqrt(e / static_cast<double>(to - from));
}

inline double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Amplitude of the component at `hz` over [from, to), by projection on sine and cosine.
inline double toneAmplitude(const std::vector<float>& v, size_t from, size_t to, double hz, double fs)
{
    double c = 0.0, s = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double a = 2.0 * M_PI * hz * static_cast<double>(i) / fs;
        c += v[i] * std::cos(a);
        s += v[i] * std::sin(a);
    }
    return 2.0 * std::hypot(c, s) / static_cast<double>(to - from);
}

} // namespace denoise::test
