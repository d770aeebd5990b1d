// The denoise engine alone, driven through the effect frame's process() in 512-sample stereo
// blocks of steady noise with a tone over it. Reports seconds of audio per second of CPU
// ("audio_s", a rate: 300 means 300x real time) and the slowest block against the mean
// ("worst_x", and "p999_x" for the 99.9th percentile), plus the transform and the noise
// tracker on their own.
#include "denoise/Plugin.h"
#include "denoise/engine/DenoiseEngine.h"
#include "denoise/engine/Fft.h"
#include "denoise/engine/NoiseTracker.h"
#include "denoise/engine/WindowSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int BLOCK = 512;

// The edition's own settings (its host parameters at their defaults), at the given quality.
std::array<float, denoise::NUM_SETTINGS> settingsFor(int quality)
{
    std::array<float, denoise::NUM_SETTINGS> s {};
    const auto defaults = denoise::editionMap().defaults;
    std::copy(defaults.begin(), defaults.end(), s.begin());
    s[denoise::QUALITY] = static_cast<float>(quality);
    return s;
}

// Ten seconds of stereo input at fs: white noise at -30 dBFS RMS and a 1 kHz tone at -20 dBFS.
std::vector<float> makeInput(double fs, int channel)
{
    const auto n = static_cast<size_t>(fs * 10.0);
    std::vector<float> v(n);
    std::mt19937 rng(17u + static_cast<unsigned>(channel));
    std::normal_distribution<double> g(0.0, 0.0316);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(g(rng) + 0.1 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / fs));
    return v;
}

void engineBench(benchmark::State& state)
{
    const double fs = static_cast<double>(state.range(0));
    const int quality = static_cast<int>(state.range(1));
    const auto settings = settingsFor(quality);
    const std::vector<float> inL = makeInput(fs, 0), inR = makeInput(fs, 1);

    denoise::Engine engine;
    engine.prepare(fs, BLOCK, 2);
    juce::AudioBuffer<float> buf(2, BLOCK);
    qiro::HostInfo host;

    size_t off = 0;
    const auto feed = [&] {
        if (off + BLOCK > inL.size())
            off = 0;
        std::copy_n(inL.data() + off, BLOCK, buf.getWritePointer(0));
        std::copy_n(inR.data() + off, BLOCK, buf.getWritePointer(1));
        off += BLOCK;
    };
    // Past the tracker's warm-up and the first stretches, so every block is a steady one.
    for (int i = 0; i < static_cast<int>(2.0 * fs / BLOCK); ++i)
    {
        feed();
        engine.process(buf, settings.data(), host);
    }

    double worst = 0.0, total = 0.0;
    int64_t blocks = 0;
    std::vector<double> times(1 << 20);
    for (auto _ : state)
    {
        feed();
        const auto t0 = std::chrono::steady_clock::now();
        engine.process(buf, settings.data(), host);
        const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(buf.getReadPointer(0)[0]);
        worst = std::max(worst, dt);
        total += dt;
        if (static_cast<size_t>(blocks) < times.size())
            times[static_cast<size_t>(blocks)] = dt;
        ++blocks;
    }
    // The 99.9th percentile separates the engine's own uneven blocks from the odd preemption
    // that the worst block also catches.
    times.resize(std::min(times.size(), static_cast<size_t>(blocks)));
    std::sort(times.begin(), times.end());
    const double mean = blocks > 0 ? total / static_cast<double>(blocks) : 1.0;
    const double p999 = times.empty() ? 0.0 : times[static_cast<size_t>(0.999 * static_cast<double>(times.size() - 1))];
    state.counters["audio_s"] = benchmark::Counter(static_cast<double>(blocks) * BLOCK / fs, benchmark::Counter::kIsRate);
    state.counters["worst_x"] = worst / mean;
    state.counters["p999_x"] = p999 / mean;
    state.counters["window"] = denoise::windowSize(quality, fs);
}

void engineArgs(benchmark::internal::Benchmark* b)
{
    for (int fs : { 44100, 48000, 96000, 192000 })
        for (int q = 0; q < 3; ++q)
            b->Args({ fs, q });
    b->ArgNames({ "fs", "quality" });
    b->MinTime(1.0);
}
BENCHMARK(engineBench)->Apply(engineArgs);

// One forward and one inverse transform, as every window needs.
void fftRadix2(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    denoise::Fft fft;
    fft.build(n, false);
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    std::mt19937 rng(5u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (size_t i = 0; i < re.size(); ++i)
    {
        re[i] = u(rng);
        im[i] = u(rng);
    }
    for (auto _ : state)
    {
        fft.forwardRadix2(re.data(), im.data());
        fft.inverseRadix2(re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(fftRadix2)->RangeMultiplier(2)->Range(1024, 16384);

void fftPlanned(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    denoise::Fft fft;
    fft.build(n);
    std::mt19937 rng(5u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 2 * n; ++i)
        fft.time()[i] = u(rng);
    for (auto _ : state)
    {
        fft.forward();
        fft.inverse();
        benchmark::DoNotOptimize(fft.time());
    }
}
BENCHMARK(fftPlanned)->RangeMultiplier(2)->Range(1024, 16384);

// One heard window of the tracker at Balanced, 48 kHz.
void trackerStep(benchmark::State& state)
{
    denoise::WindowSet s;
    s.build(2048, 2048, 48000.0);
    std::mt19937 rng(3u);
    std::exponential_distribution<double> e(1.0);
    std::vector<std::vector<double>> frames(64, std::vector<double>(s.stft.psd.size()));
    for (auto& f : frames)
        for (auto& v : f)
            v = e(rng) * 1e-4;
    size_t i = 0;
    for (auto _ : state)
    {
        std::copy(frames[i].begin(), frames[i].end(), s.stft.psd.begin());
        i = (i + 1) % frames.size();
        denoise::trackNoise(s.tracker, s.stft.psd.data());
        benchmark::DoNotOptimize(s.tracker.nAd.data());
    }
}
BENCHMARK(trackerStep);

} // namespace

BENCHMARK_MAIN();
