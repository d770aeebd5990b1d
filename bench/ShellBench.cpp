// The whole product per host block: ShellProcessor::processBlock with the edition's engine, at
// the common sample rates with 512-sample blocks. Reports seconds of audio processed per second
// of CPU, and over a long run the worst block against the mean and against its real-time budget.
#include "OpenEditor.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{

constexpr int BLOCK = 512;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// A prepared product fed with a second of hiss under a few tones, so that no window is silent.
class Rig
{
public:
    explicit Rig(double rate, bool editorOpen = false) : sampleRate(rate), material(2, (int) rate), buffer(2, BLOCK)
    {
        juce::Random random(5);
        for (int i = 0; i < material.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const float tones = (float) (0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * t)
                                         + 0.1 * std::sin(2.0 * juce::MathConstants<double>::pi * 3100.0 * t));
            material.setSample(0, i, tones + 0.02f * (random.nextFloat() - 0.5f));
            material.setSample(1, i, 0.8f * tones + 0.02f * (random.nextFloat() - 0.5f));
        }
        processor.prepareToPlay(rate, BLOCK);
        if (editorOpen)
            openEditor(*processor.engine, 0);
        // Past the tracker's warm-up, so every block is a steady-state one.
        for (int b = 0; b < (int) (2.0 * rate / BLOCK); ++b)
            block();
    }

    void block()
    {
        if (position + BLOCK > material.getNumSamples())
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, material, c, position, BLOCK);
        position += BLOCK;
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    const double sampleRate;

private:
    qiro::ShellProcessor processor;
    juce::AudioBuffer<float> material, buffer;
    juce::MidiBuffer midi;
    int position = 0;
};

void ShellBlock(benchmark::State& state)
{
    Rig rig((double) state.range(0), state.range(1) != 0);
    for (auto _ : state)
        rig.block();
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter((double) state.iterations() * BLOCK / rig.sampleRate, benchmark::Counter::kIsRate);
}
// The second argument: 1 with an editor open, which reads the screen data.
BENCHMARK(ShellBlock)
    ->ArgsProduct({ { 44100, 48000, 96000, 192000 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond);

// A minute of audio timed block by block, the same minute several times over from a fresh
// product: at 192 kHz a window falls every fourth block, so a minute holds thousands of them
// and the worst block is the one that carries a window. A single run's worst block on a shared
// machine is mostly another program's interrupt or preemption; a block's least time over the
// passes is what the block itself costs (the product's work repeats exactly), so the
// own_worst_to_mean counter is the repeatable one.
constexpr int WORST_BLOCK_PASSES = 5;

void ShellWorstBlock(benchmark::State& state)
{
    const double rate = (double) state.range(0);
    const int blocks = (int) (60.0 * rate / BLOCK);
    std::vector<double> took((size_t) blocks), own((size_t) blocks, HUGE_VAL);
    double worstCpu = 0.0;
    for (auto _ : state)
    {
        for (int pass = 0; pass < WORST_BLOCK_PASSES; ++pass)
        {
            Rig rig(rate);
            for (size_t b = 0; b < took.size(); ++b)
            {
                const double cpuStart = threadCpuSeconds();
                const auto start = std::chrono::steady_clock::now();
                rig.block();
                const double cpu = threadCpuSeconds() - cpuStart;
                if (pass == 0)
                {
                    took[b] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    worstCpu = std::max(worstCpu, cpu);
                }
                own[b] = std::min(own[b], cpu);
            }
        }
    }
    const auto meanOf = [blocks](const std::vector<double>& v) {
        double sum = 0.0;
        for (double t : v)
            sum += t;
        return sum / (double) blocks;
    };
    const double mean = meanOf(took);
    const double ownMean = meanOf(own);
    const double ownWorst = *std::max_element(own.begin(), own.end());
    std::sort(took.begin(), took.end());
    const double worst = took.back();
    // The 99.9th percentile separates the engine's own peaks from a preempted block.
    const double p999 = took[(size_t) (0.999 * (double) (blocks - 1))];
    const double budget = BLOCK / rate;
    // The first pass as a host meets it: wall clock, preemptions included.
    state.counters["mean_us"] = mean * 1e6;
    state.counters["p999_us"] = p999 * 1e6;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["worst_to_mean"] = worst / mean;
    state.counters["p999_to_mean"] = p999 / mean;
    state.counters["worst_share_of_block"] = worst / budget;
    // The same on this thread's CPU clock, which a preemption by another program does not move.
    state.counters["worst_cpu_us"] = worstCpu * 1e6;
    state.counters["worst_cpu_to_mean"] = worstCpu / mean;
    // Each block's least CPU time over the passes.
    state.counters["own_mean_us"] = ownMean * 1e6;
    state.counters["own_worst_us"] = ownWorst * 1e6;
    state.counters["own_worst_to_mean"] = ownWorst / ownMean;
}
BENCHMARK(ShellWorstBlock)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fixed count of steady blocks in a function of its own, for an instruction counter to time
// by name (bench/compare.sh runs it under callgrind with collection on inside it only).
__attribute__((noinline)) void countedBlocks(Rig& rig, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        rig.block();
}

constexpr int COUNTED_BLOCKS = 400;

} // namespace

// JUCE lives for exactly the run: a static initialiser would be torn down after the
// framework's own statics and crash the exit.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String countAt = "--count-blocks=";
    // --count-blocks=RATE[,1]: the second field opens an editor.
    if (argc == 2 && juce::String(argv[1]).startsWith(countAt))
    {
        const auto fields = juce::StringArray::fromTokens(juce::String(argv[1]).substring(countAt.length()), ",", "");
        Rig rig(fields[0].getDoubleValue(), fields[1].getIntValue() != 0);
        countedBlocks(rig, COUNTED_BLOCKS);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
