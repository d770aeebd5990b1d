// The whole plug-in per host block: ShellProcessor::processBlock with the product's engine, fed
// 512-sample stereo blocks of steady hiss under a tone at 44.1, 48, 96 and 192 kHz.
// processBlockRate reports seconds of audio per second of CPU ("audio_s", a rate: 300 means
// 300x real time); processBlockWorst times every block of a long run and reports the slowest
// against the mean ("worst_x") and the 99.9th percentile against the mean ("p999_x"), which
// tells the processor's own uneven blocks from the odd preemption of a shared machine.
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int BLOCK = 512;

// A prepared processor and ten seconds of input: white noise at -30 dBFS RMS with a 1 kHz tone
// at -20 dBFS, different noise on each side.
class Feed
{
public:
    explicit Feed(double rate) : fs(rate), input(2, static_cast<int>(rate * 10.0)), buffer(2, BLOCK)
    {
        for (int c = 0; c < 2; ++c)
        {
            std::mt19937 rng(31u + static_cast<unsigned>(c));
            std::normal_distribution<double> g(0.0, 0.0316);
            float* x = input.getWritePointer(c);
            for (int i = 0; i < input.getNumSamples(); ++i)
                x[i] = static_cast<float>(g(rng) + 0.1 * std::sin(2.0 * M_PI * 1000.0 * i / rate));
        }
        processor.prepareToPlay(rate, BLOCK);
        // Past the tracker's warm-up and its first stretches: every block after this is steady.
        for (int b = 0; b < static_cast<int>(2.0 * rate / BLOCK); ++b)
            block();
    }

    void block()
    {
        if (at + BLOCK > input.getNumSamples())
            at = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input, c, at, BLOCK);
        at += BLOCK;
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }

    const double fs;

private:
    qiro::ShellProcessor processor;
    juce::AudioBuffer<float> input, buffer;
    juce::MidiBuffer midi;
    int at = 0;
};

void processBlockRate(benchmark::State& state)
{
    Feed feed(static_cast<double>(state.range(0)));
    for (auto _ : state)
        feed.block();
    state.counters["audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK / feed.fs,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(processBlockRate)->ArgName("fs")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->MinTime(1.0);

// Sixty seconds of audio, block by block. At 96 and 192 kHz a window falls only every second or
// fourth block, so there the slowest block is the one that carries it: about 2x and 4x the mean
// by construction.
void processBlockWorst(benchmark::State& state)
{
    Feed feed(static_cast<double>(state.range(0)));
    const int blocks = static_cast<int>(60.0 * feed.fs / BLOCK);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(blocks));
    for (auto _ : state)
    {
        times.clear();
        for (int b = 0; b < blocks; ++b)
        {
            const auto t0 = std::chrono::steady_clock::now();
            feed.block();
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    double total = 0.0;
    for (double t : times)
        total += t;
    const double mean = total / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    const double p999 = times[static_cast<size_t>(0.999 * static_cast<double>(times.size() - 1))];
    state.counters["audio_s"] = static_cast<double>(times.size()) * BLOCK / feed.fs / total;
    state.counters["mean_us"] = mean * 1e6;
    state.counters["worst_x"] = times.back() / mean;
    state.counters["p999_x"] = p999 / mean;
}
BENCHMARK(processBlockWorst)->ArgName("fs")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// JUCE lives for exactly the run: a static initialiser would be torn down after the
// framework's own statics and crash the exit.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
