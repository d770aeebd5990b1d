/*
 * Runs the effect frame with a scripted engine in place of real processing and compares the output
 * sample by sample with values worked out by hand. A test sets latencyValue and onRun on a
 * FakeEngine, calls prepare, then sends audio through process, mostly by way of processInBlocks,
 * and afterwards reads what the fake recorded. The frame keeps its delay lines, glides, gate and
 * held meters from one call to the next, so many tests first run a few blocks to reach a steady
 * state and then change one thing. The expected numbers rest on chunks of at most 128 samples, and
 * the first block after prepare takes its settings and delay at once, without a glide or fade.
 */
#include "FakeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qiro::fx::test
{
namespace
{

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The cut to zero lies between 1e-21 and 1e-19 in magnitude, and the limit is 64 on both sides. An
// infinity becomes the limit with its sign, while NaN has no side to go to and becomes 0.
TEST(ProcessorClean, ReplacesNonNumbersTinyAndHugeSamples)
{
    struct Case
    {
        float in;
        double out;
    };
    // The expected value for 1e-19f is written as double(1e-19f) because the float nearest to
    // 1e-19 is not the double nearest to it, and the comparison is exact.
    const Case cases[] = {
        { 1e-21f, 0.0 },
        { -1e-21f, 0.0 },
        { NaN, 0.0 },
        { 70.0f, 64.0 },
        { -INF, -64.0 },
        { INF, 64.0 },
        { -70.0f, -64.0 },
        { 0.0f, 0.0 },
        { 1e-19f, double(1e-19f) },
        { -0.25f, -0.25 },
        { 64.0f, 64.0 },
        { 63.5f, 63.5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean(c.in), c.out) << "input " << c.in;
}

// No onRun is set, so the wet signal is the frame's own cleaned input; with full mix, 0 dB and no
// delay, nothing but the cleaning may show in the output.
TEST(Processor, UntouchedEngineGivesTheCleanedInput)
{
    FakeEngine engine;
    engine.prepare(48000.0, 512, 2);
    std::vector<std::vector<float>> in(2, std::vector<float>(1000));
    for (size_t i = 0; i < 1000; ++i)
    {
        in[0][i] = 0.5f * std::sin(0.01f * float(i));
        in[1][i] = -0.3f * std::cos(0.02f * float(i));
    }
    in[0][10] = NaN;
    in[1][20] = 70.0f;
    in[0][300] = -INF;
    in[1][301] = 1e-21f;
    // Every position within a group of four samples.
    in[1][403] = -1e-22f;
    in[0][406] = INF;

    // 1000 samples in blocks of 256 leave a last block of 232, so a block shorter than the others
    // is covered too.
    const auto out = processInBlocks(engine, in, 256, settings());
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 1000; ++i)
            ASSERT_FLOAT_EQ(out[c][i], float(clean(in[c][i]))) << "channel " << c << " sample " << i;
}

// Both vectors have length n, so passing the same n as the block size to processInBlocks makes
// exactly one process call, which is how the tests below step through time.
std::vector<std::vector<float>> constantInput(size_t n, float left, float right)
{
    return { std::vector<float>(n, left), std::vector<float>(n, right) };
}

// The shape the frame gives its fade gate: 0 at 0, 1 at 1, with zero slope at both ends. A gate of
// 0.25 gives 0.0625 * 2.5 = 0.15625.
double sCurve(double e)
{
    return e * e * (3.0 - 2.0 * e);
}

TEST(ProcessorLatency, FirstChunkTakesTheEngineDelayAtFullLevel)
{
    FakeEngine engine;
    engine.latencyValue = 480;
    engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
        std::fill(L, L + n, 0.5);
        std::fill(R, R + n, 0.5);
    };
    engine.prepare(48000.0, 512, 2);
    // prepare does not ask the engine for its delay; the 480 shows up only after the first block
    // has run.
    EXPECT_EQ(engine.latency(), 0);

    std::vector<std::vector<float>> in(2, std::vector<float>(1024, 0.0f));
    in[0][0] = in[1][0] = 1.0f;
    // The input is split after one chunk so that the delay can be checked there. The engine is not
    // prepared again, so the impulse at sample 0 stays in the delay line and comes out during the
    // second call.
    auto head = processInBlocks(engine, { { in[0].begin(), in[0].begin() + 128 }, { in[1].begin(), in[1].begin() + 128 } },
                                128, settings(50.0f));
    EXPECT_EQ(engine.latency(), 480);
    EXPECT_EQ(engine.delayNow(), 480);
    auto tail = processInBlocks(engine, { { in[0].begin() + 128, in[0].end() }, { in[1].begin() + 128, in[1].end() } },
                                128, settings(50.0f));

    // Half the constant wet signal plus half the dry impulse, 480 samples late, never faded.
    std::vector<float> out = head[0];
    out.insert(out.end(), tail[0].begin(), tail[0].end());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], i == 480 ? 0.75f : 0.25f) << "sample " << i;
}

// A delay change in mid-stream would click, so the frame fades to silence, switches, waits until
// the emptied lines hold signal again, and fades back up. The test follows the gate through 17
// chunks.
TEST(ProcessorLatency, ChangeFadesDownSwitchesWaitsAndFadesUp)
{
    FakeEngine engine;
    engine.latencyValue = 480;
    engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
        std::fill(L, L + n, 1.0);
        std::fill(R, R + n, 1.0);
    };
    engine.prepare(48000.0, 128, 2);
    const auto in = constantInput(128, 0.25f, 0.25f);
    // 1280 samples bring the gate to rest at 1 and fill the 480-sample dry line with 0.25, so
    // later zeros in it can only come from the switch.
    for (int i = 0; i < 10; ++i)
        processInBlocks(engine, in, 128, settings());

    // The settings stay the same, so changed() is not what reveals the new delay: the frame has to
    // ask latencyFor again while it runs.
    engine.latencyValue = 960;
    // One chunk moves the gate by 0.267. Going down it reads 0.733, 0.467, 0.2 and then 0, held
    // there because a fourth full step would give -0.067.
    const double s = 128.0 / 480.0; // 10 ms at 48 kHz is 480 samples
    // Gate at the end of each chunk after the change, and whether the chunk switches the delay.
    struct Step
    {
        double gate;
        bool switches;
    };
    // The switch waits for the chunk after the one that reaches 0, since that one still carries
    // the end of the fade.
    std::vector<Step> steps = { { 1 - s, false }, { 1 - 2 * s, false }, { 1 - 3 * s, false }, { 0, false }, { 0, true } };
    // Seven chunks count off 896 of the 960 samples. The eighth uses up the remaining 64 and may
    // already rise, because by its start 1024 samples have passed since the switch and the lines
    // are full.
    for (int i = 0; i < 7; ++i) // 960 samples of wait, counted down from the chunk after the switch
        steps.push_back({ 0, false });
    for (double g : { s, 2 * s, 3 * s, 1.0, 1.0 })
        steps.push_back({ g, false });

    double g0 = 1.0;
    int switchChunk = -1;
    for (size_t k = 0; k < steps.size(); ++k)
    {
        const int resetsBefore = engine.resets;
        const size_t dryBefore = engine.dryLeftSeen.size();
        const auto out = processInBlocks(engine, in, 128, settings());
        const double g1 = steps[k].gate;
        for (int i = 0; i < 128; ++i)
        {
            // The wet signal is 1 at full mix, so the output is the gate itself. The gate moves in
            // a straight line through the chunk and is shaped afterwards: the last sample of chunk
            // 0 has gate 0.733 and output 0.825.
            const double expected = sCurve(g0 + (g1 - g0) * (i + 1) / 128.0);
            ASSERT_NEAR(out[0][size_t(i)], expected, 1e-6) << "chunk " << k << " sample " << i;
            ASSERT_EQ(out[0][size_t(i)], out[1][size_t(i)]);
        }
        EXPECT_EQ(engine.resets - resetsBefore, steps[k].switches ? 1 : 0) << "chunk " << k;
        // The old delay stays in force, and is what latency() reports, through the whole fade
        // down; both change together in the switching chunk.
        EXPECT_EQ(engine.delayNow(), switchChunk >= 0 || steps[k].switches ? 960 : 480) << "chunk " << k;
        EXPECT_EQ(engine.latency(), engine.delayNow());

        if (steps[k].switches)
            switchChunk = int(k);
        if (switchChunk >= 0)
        {
            // The lines were emptied at the switch: the dry signal is silent for 960 samples.
            for (int i = 0; i < 128; ++i)
            {
                // Counted from the first sample of the switching chunk, which already goes into
                // the emptied lines. The dry signal therefore returns at sample 64 of chunk 11: 7
                // * 128 + 64 = 960.
                const int sinceSwitch = (int(k) - switchChunk) * 128 + i;
                ASSERT_EQ(engine.dryLeftSeen[dryBefore + size_t(i)], sinceSwitch < 960 ? 0.0 : 0.25)
                    << "chunk " << k << " sample " << i;
            }
        }
        // The next chunk's ramp must start where this one ended, or the output would jump at the
        // chunk border.
        g0 = g1;
    }
    EXPECT_EQ(switchChunk, 4);
}

// An engine may ask for any delay, but the lines reach only from 0 to MAX_DELAY. The clamped value
// must be the one used and the one reported, or the host would compensate for a delay the audio
// does not have.
TEST(ProcessorLatency, DelayIsClampedToTheLinesReach)
{
    struct Case
    {
        int wanted;
        int used;
    };
    for (const Case c : { Case { -5, 0 }, Case { 0, 0 }, Case { 480, 480 }, Case { MAX_DELAY, MAX_DELAY },
                          Case { 200000, MAX_DELAY } })
    {
        FakeEngine engine;
        engine.latencyValue = c.wanted;
        engine.prepare(48000.0, 128, 2);
        const auto s = settings(33.0f);
        // latencyOf answers before any block has run and also publishes its answer, so latency()
        // gives the same value right after it. The mix of 33 differs from the later block's, so
        // that block brings new settings.
        EXPECT_EQ(engine.latencyOf(s.data()), c.used) << c.wanted;
        EXPECT_EQ(engine.latency(), c.used);

        processInBlocks(engine, constantInput(64, 0.1f, 0.1f), 64, settings());
        EXPECT_EQ(engine.delayNow(), c.used) << c.wanted;
        EXPECT_EQ(engine.latency(), c.used);
    }
}

TEST(ProcessorLatency, LatencyOfShowsTheValuesToTheEngineAndForgetsThem)
{
    FakeEngine engine;
    engine.prepare(48000.0, 128, 2);
    Settings s {};
    // The added half makes each value distinct and none of them zero, so a lost or swapped
    // position would show in changedWith, and the zeros checked further down prove that the values
    // were taken back out.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(i) + 0.5f;
    engine.latencyValue = 256;
    EXPECT_EQ(engine.latencyOf(s.data()), 256);
    // The engine can only work out its delay from settings it has seen, so latencyOf goes through
    // changed() just as a block does.
    EXPECT_EQ(engine.changes, 1);
    EXPECT_EQ(engine.changedWith, std::vector<float>(s.begin(), s.end()));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(engine.values()[i], 0.0f);
    // The frame has not run yet, so the first block still adopts its own values.
    processInBlocks(engine, constantInput(16, 0.0f, 0.0f), 16, settings());
    // A second changed() is needed because the engine still holds what it derived from the
    // latencyOf values. Without it, the engine would run on settings that were only asked about.
    EXPECT_EQ(engine.changes, 2);
    EXPECT_EQ(engine.changedWith[MIX], 100.0f);
}

// Audio state starts afresh with prepare, but peaks and the sample count not yet read by meter()
// survive it, so a restart of the stream does not lose them.
TEST(ProcessorLatency, PrepareReturnsToTheStartAndKeepsTheHeldMeters)
{
    FakeEngine engine;
    engine.latencyValue = 300;
    engine.prepare(48000.0, 128, 2);
    processInBlocks(engine, constantInput(256, 0.5f, 0.5f), 256, settings());
    EXPECT_EQ(engine.latency(), 300);

    engine.prepare(44100.0, 128, 2);
    EXPECT_EQ(engine.latency(), 0);
    EXPECT_EQ(engine.starts, 2);
    EXPECT_EQ(engine.sampleRate(), 44100.0);
    juce::DynamicObject record;
    engine.meter(record);
    // The peak and the span of 256 come from the old stream, while the sample rate is already the
    // new one.
    EXPECT_DOUBLE_EQ(double(record.getProperty("inPk")), 0.5);
    EXPECT_EQ(int(record.getProperty("span")), 256);
    EXPECT_DOUBLE_EQ(double(record.getProperty("sr")), 44100.0);

    // The new stream starts from empty lines at its own delay.
    engine.latencyValue = 100;
    std::vector<std::vector<float>> in(2, std::vector<float>(256, 0.0f));
    in[0][0] = 1.0f;
    // Mix 0 lets only the dry line through. A leftover 0.5 from the old stream would appear in the
    // first samples, and a glide from full mix would keep the impulse at 100 from being exactly 1.
    const auto out = processInBlocks(engine, in, 256, settings(0.0f));
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(out[0][i], i == 100 ? 1.0f : 0.0f) << i;
}

// The rate divides and scales the frame's timing, so zero, negative, NaN and infinite rates are
// replaced in prepare before anything is derived from them.
TEST(ProcessorLatency, UnusableSampleRateFallsBackTo48k)
{
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        FakeEngine engine;
        engine.prepare(rate, 128, 2);
        EXPECT_EQ(engine.sampleRate(), 48000.0) << rate;
        const auto out = processInBlocks(engine, constantInput(300, 0.5f, 0.5f), 300, settings());
        EXPECT_EQ(out[0][299], 0.5f) << rate;
    }
}

// Checks the blend formula against plain arithmetic. The fake engine declares a delay of 100
// without really delaying, which tells the two paths apart: the frame delays only the dry signal
// and takes the wet one as already late.
TEST(ProcessorMix, MixOutputAndBypassBlendAlignedSignals)
{
    struct Case
    {
        float mix, outDb, bypass;
        double wet, gain;
    };
    const double plus6 = std::pow(10.0, 6.0 / 20.0);
    // The last two columns give the wet share and gain that should result once bypass has had its
    // say: with bypass on they are 0 and 1 whatever the first two say.
    const Case cases[] = {
        { 0, 0, 0, 0.0, 1.0 }, // dry only, delayed by the engine's delay
        { 0, 6, 0, 0.0, plus6 },
        { 100, 6, 0, 1.0, plus6 },
        { 50, -6, 0, 0.5, 1.0 / plus6 },
        { 100, 6, 1, 0.0, 1.0 }, // bypass: dry at unity whatever OUTPUT says
        { 30, -20, 1, 0.0, 1.0 },
        { 100, 0, 0.5f, 1.0, 1.0 }, // bypass is on only above 0.5
        { 100, 0, 0.51f, 0.0, 1.0 },
    };
    constexpr int D = 100;
    for (const auto& c : cases)
    {
        FakeEngine engine;
        engine.latencyValue = D;
        engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
            for (int i = 0; i < n; ++i)
            {
                // Different factors, one of them negative, make swapped channels or a dry signal
                // taken for the wet one visible.
                L[i] *= -2.0;
                R[i] *= 3.0;
            }
        };
        engine.prepare(48000.0, 512, 2);
        std::vector<std::vector<float>> in(2, std::vector<float>(2000));
        for (size_t i = 0; i < 2000; ++i)
        {
            in[0][i] = 0.3f * std::sin(0.05f * float(i));
            in[1][i] = 0.2f * std::sin(0.031f * float(i) + 1.0f);
        }
        const auto out = processInBlocks(engine, in, 512, settings(c.mix, c.outDb, c.bypass));
        for (size_t i = 0; i < 2000; ++i)
        {
            const double dryL = i >= D ? in[0][i - D] : 0.0, dryR = i >= D ? in[1][i - D] : 0.0;
            // Mix slides from dry to wet first, and the output gain then scales the sum. At mix 50
            // and -6 dB that is (dry + 0.5 * (wet - dry)) * 0.501.
            const double l = (dryL + c.wet * (-2.0 * in[0][i] - dryL)) * c.gain;
            const double r = (dryR + c.wet * (3.0 * in[1][i] - dryR)) * c.gain;
            ASSERT_NEAR(out[0][i], l, 1e-6) << "mix " << c.mix << " out " << c.outDb << " bypass " << c.bypass << " at " << i;
            ASSERT_NEAR(out[1][i], r, 1e-6) << "mix " << c.mix << " out " << c.outDb << " bypass " << c.bypass << " at " << i;
        }
    }
}

// With a silent engine and a dry signal of 1, the output is 1 - mix.
void silence(FakeEngine& engine)
{
    engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
        std::fill(L, L + n, 0.0);
        std::fill(R, R + n, 0.0);
    };
}

TEST(ProcessorMix, MixStepGlidesWithTwentyMillisecondsThenSnaps)
{
    FakeEngine engine;
    silence(engine);
    engine.prepare(48000.0, 128, 2);
    const auto in = constantInput(128, 1.0f, 1.0f);
    // The first block adopts mix 100 without a glide, so the decay below starts from exactly 1.
    processInBlocks(engine, in, 128, settings(100.0f));

    // Within 1e-5 of the target after 20 ms * ln(1e5) = 230 ms, that is after chunk 87.
    for (int k = 1; k <= 100; ++k)
    {
        const auto out = processInBlocks(engine, in, 128, settings(0.0f));
        // 20 ms at 48 kHz is 960 samples. After one chunk the mix is exp(-0.133) = 0.875, and the
        // output at the chunk's end 0.125.
        const double mix = std::exp(-k * 128.0 / 960.0);
        if (k < 87)
        {
            ASSERT_NEAR(out[0][127], 1.0 - mix, 1e-6) << "chunk " << k;
            // Guards against snapping too early: after chunk 86 the mix is still about 1.05e-5,
            // just outside the snapping distance, and after chunk 87 it would be 9.2e-6.
            ASSERT_LT(out[0][127], 1.0f) << "chunk " << k;
        }
        else
        {
            // The snapping chunk still slides from the last value to the target.
            ASSERT_EQ(out[0][127], 1.0f) << "chunk " << k;
            if (k > 87)
            {
                for (float v : out[0])
                    ASSERT_EQ(v, 1.0f) << "chunk " << k;
            }
        }
    }
}

TEST(ProcessorMix, BypassAndOutputGlideToo)
{
    FakeEngine engine;
    silence(engine);
    engine.prepare(48000.0, 128, 2);
    const auto in = constantInput(128, 1.0f, 1.0f);
    processInBlocks(engine, in, 128, settings(100.0f, 6.0f));

    // Bypass on: from silence towards the dry signal at unity, one 20 ms glide. With b the
    // bypass amount the output is b * (g + b * (1 - g)), g the OUTPUT gain.
    auto out = processInBlocks(engine, in, 128, settings(100.0f, 6.0f, 1.0f));
    // The part of the way a glide covers in one chunk, about 0.125.
    const double k = 1.0 - std::exp(-128.0 / 960.0);
    const double target = std::pow(10.0, 6.0 / 20.0);
    auto bypassed = [target](double b) { return b * (target + b * (1.0 - target)); };
    // The exponential is worked out once per chunk and joined by a straight line, so the first
    // sample has gone 1/128 of the chunk's way.
    EXPECT_NEAR(out[0][0], bypassed(k / 128.0), 1e-6);
    EXPECT_NEAR(out[0][127], bypassed(k), 1e-6);
    // 100 chunks are 12800 samples, past the roughly 11050 a glide needs to snap, so the
    // comparison with 1 can be exact.
    for (int i = 0; i < 100; ++i)
        out = processInBlocks(engine, in, 128, settings(100.0f, 6.0f, 1.0f));
    EXPECT_EQ(out[0][127], 1.0f);

    // OUTPUT from 0 dB to +6 dB on the dry signal: starts at 1 and heads for 2.
    FakeEngine dry;
    dry.prepare(48000.0, 128, 2);
    processInBlocks(dry, in, 128, settings(0.0f, 0.0f));
    out = processInBlocks(dry, in, 128, settings(0.0f, 6.0f));
    // The gain glides as a factor, not in decibels: after one chunk it is 1 + 0.995 * 0.125 =
    // 1.124, where a glide in decibels would have reached only about 1.09.
    EXPECT_NEAR(out[0][127], 1.0 + (target - 1.0) * k, 1e-6);
}

// A negative override leaves the mix to the settings; from 0 up it replaces the MIX setting, in
// percent. Both taking hold and letting go pass through the usual glide.
TEST(ProcessorMix, MixOverrideFromTheEngineWins)
{
    FakeEngine engine;
    double force = -1.0;
    engine.onRun = [&force](FakeEngine& e, double* L, double* R, int n) {
        std::fill(L, L + n, 0.0);
        std::fill(R, R + n, 0.0);
        e.forceMix(force);
    };
    engine.prepare(48000.0, 128, 2);
    const auto in = constantInput(128, 1.0f, 1.0f);
    processInBlocks(engine, in, 128, settings(0.0f));

    force = 100.0;
    auto out = processInBlocks(engine, in, 128, settings(0.0f));
    // The override is set inside run and already moves the mix in that same chunk, so the frame
    // must read it after the engine has run. The output falls from 1 to 0.875.
    EXPECT_NEAR(out[0][127], 1.0 - (1.0 - std::exp(-128.0 / 960.0)), 1e-6);
    for (int i = 0; i < 100; ++i)
        out = processInBlocks(engine, in, 128, settings(0.0f));
    EXPECT_EQ(out[0][127], 0.0f);

    force = -1.0;
    out = processInBlocks(engine, in, 128, settings(0.0f));
    EXPECT_NEAR(out[0][127], 1.0 - std::exp(-128.0 / 960.0), 1e-6);
    for (int i = 0; i < 100; ++i)
        out = processInBlocks(engine, in, 128, settings(0.0f));
    EXPECT_EQ(out[0][127], 1.0f);
}

// One unusable output sample mutes both channels at that position, so a fault on one side does not
// leave the other playing alone. The engine and the delay lines are then reset once, since the bad
// value may still live in their memory.
TEST(ProcessorGuard, BadOutputSilencesThePairAndResetsOnce)
{
    struct Case
    {
        const char* name;
        int channel;
        float value;
        bool silenced;
    };
    // clang-format off
    const Case cases[] = {
        { "NaN left", 0, NaN, true },     { "1e9 right", 1, 1e9f, true },
        { "-1e9 left", 0, -1e9f, true },  { "infinity right", 1, INF, true },
        { "-2e9 right", 1, -2e9f, true }, { "5e8 left", 0, 5e8f, false },
    };
    // clang-format on
    constexpr int BAD_CHUNK = 5, BAD_SAMPLE = 17;
    for (const auto& c : cases)
    {
        FakeEngine engine;
        engine.latencyValue = 200;
        int chunk = 0;
        engine.onRun = [&](FakeEngine&, double* L, double* R, int) {
            if (chunk++ == BAD_CHUNK)
                (c.channel == 0 ? L : R)[BAD_SAMPLE] = c.value;
        };
        engine.prepare(48000.0, 128, 2);
        const auto in = constantInput(128, 0.25f, -0.5f);
        // Five chunks are 640 samples, more than the delay of 200, so the dry line holds 0.25
        // throughout before the bad chunk.
        for (int k = 0; k < BAD_CHUNK; ++k)
            processInBlocks(engine, in, 128, settings());
        const int resetsBefore = engine.resets;

        const auto bad = processInBlocks(engine, in, 128, settings());
        for (size_t i = 0; i < 128; ++i)
        {
            if (i == BAD_SAMPLE)
            {
                const float expectedL = c.silenced ? 0.0f : (c.channel == 0 ? c.value : 0.25f);
                const float expectedR = c.silenced ? 0.0f : (c.channel == 1 ? c.value : -0.5f);
                EXPECT_EQ(bad[0][i], expectedL) << c.name;
                EXPECT_EQ(bad[1][i], expectedR) << c.name;
            }
            else
            {
                ASSERT_EQ(bad[0][i], 0.25f) << c.name << " sample " << i;
                ASSERT_EQ(bad[1][i], -0.5f) << c.name << " sample " << i;
            }
        }
        EXPECT_EQ(engine.resets - resetsBefore, c.silenced ? 1 : 0) << c.name;

        const size_t dryBefore = engine.dryLeftSeen.size();
        const auto next = processInBlocks(engine, in, 128, settings());
        EXPECT_EQ(engine.resets - resetsBefore, c.silenced ? 1 : 0) << c.name;
        for (size_t i = 0; i < 128; ++i)
        {
            // The signal is back at full level at once: this reset does not go through the fade
            // that a delay change uses.
            ASSERT_EQ(next[0][i], 0.25f) << c.name;
            ASSERT_EQ(next[1][i], -0.5f) << c.name;
            // Cleared lines give silence for the next 200 samples of dry signal.
            ASSERT_EQ(engine.dryLeftSeen[dryBefore + i], c.silenced ? 0.0 : 0.25) << c.name;
        }
    }
}

// Steady chunks (no glide or fade moving) take their own output loop, which goes two samples at
// a time: chunks of every parity must still guard each pair, including the last, odd one, and
// find both peaks wherever they fall.
TEST(ProcessorGuard, SteadyChunksOfAnyLengthGuardEveryPairAndFindThePeaks)
{
    // 1 has no full group of two, 2 has just one, 3 and 127 end on an odd sample, and 128 is a
    // whole chunk.
    for (int n : { 1, 2, 3, 127, 128 })
    {
        FakeEngine engine;
        int chunk = 0;
        engine.onRun = [&](FakeEngine&, double* L, double* R, int size) {
            if (chunk++ != 4)
                return;
            R[0] = 0.75;
            L[size - 1] = NaN;
        };
        engine.prepare(48000.0, 128, 2);
        auto in = constantInput(static_cast<size_t>(n), 0.25f, -0.5f);
        for (int k = 0; k < 4; ++k)
            processInBlocks(engine, in, n, settings(100.0f, 0.0f));
        juce::DynamicObject before;
        // Reading the meter empties the held peaks. Without this, the 0.5 of the four chunks
        // before would stand in for the peaks of the one under test.
        engine.meter(before);

        // The negative input peak sits on the left and the output peak on the right, so both
        // channels and the size without its sign must be looked at.
        in[0][0] = -0.625f;
        const int resetsBefore = engine.resets;
        const auto out = processInBlocks(engine, in, n, settings(100.0f, 0.0f));
        for (int i = 0; i < n; ++i)
        {
            const bool bad = i == n - 1;
            const float wantL = bad ? 0.0f : i == 0 ? -0.625f
                                                    : 0.25f;
            const float wantR = bad ? 0.0f : i == 0 ? 0.75f
                                                    : -0.5f;
            ASSERT_EQ(out[0][i], wantL) << "chunk of " << n << " at " << i;
            ASSERT_EQ(out[1][i], wantR) << "chunk of " << n << " at " << i;
        }
        EXPECT_EQ(engine.resets - resetsBefore, 1) << "chunk of " << n;
        juce::DynamicObject after;
        engine.meter(after);
        EXPECT_EQ(double(after.getProperty("inPk")), 0.625) << "chunk of " << n;
        // The output peak is taken after the guard. With a chunk of one sample, the 0.75 and the
        // NaN share a pair, the pair is muted, and the peak is 0.
        EXPECT_EQ(double(after.getProperty("outPk")), n == 1 ? 0.0 : 0.75) << "chunk of " << n;
    }
}

// A bad value on either side at any position of a chunk silences that pair alone.
TEST(ProcessorGuard, BadValueAtAnyPositionSilencesOnlyItsPair)
{
    struct Case
    {
        int at;
        bool left;
        double value;
    };
    // Even and odd positions occur on both sides, together with the first sample and the last, so
    // a guard that skips one half of a group of two would be caught.
    const Case cases[] = {
        { 0, true, NaN },
        { 1, false, 2e9 },
        { 2, true, -INF },
        { 3, false, NaN },
        { 6, false, -2e9 },
        { 125, true, INF },
        { 127, false, NaN },
    };
    for (const auto& c : cases)
    {
        FakeEngine engine;
        int chunk = 0;
        engine.onRun = [&](FakeEngine&, double* L, double* R, int) {
            if (chunk++ == 4)
                (c.left ? L : R)[c.at] = c.value;
        };
        engine.prepare(48000.0, 128, 2);
        const auto in = constantInput(128, 0.25f, -0.5f);
        for (int k = 0; k < 4; ++k)
            processInBlocks(engine, in, 128, settings());
        const int resetsBefore = engine.resets;
        const auto out = processInBlocks(engine, in, 128, settings());
        for (int i = 0; i < 128; ++i)
        {
            const bool bad = i == c.at;
            ASSERT_EQ(out[0][i], bad ? 0.0f : 0.25f) << "bad value at " << c.at << ", sample " << i;
            ASSERT_EQ(out[1][i], bad ? 0.0f : -0.5f) << "bad value at " << c.at << ", sample " << i;
        }
        EXPECT_EQ(engine.resets - resetsBefore, 1) << "bad value at " << c.at;
    }
}

// A NaN that got into a glide would stay there, because each new value is worked out from the
// last. The test therefore checks both that the output stays finite while the settings are bad and
// that it recovers afterwards.
TEST(ProcessorGuard, NonFiniteSettingsGiveSilenceUntilTheyAreSane)
{
    struct Case
    {
        const char* name;
        Settings bad;
    };
    const Case cases[] = {
        { "OUTPUT +inf dB", settings(100.0f, INF) },
        { "OUTPUT NaN", settings(100.0f, NaN) },
        { "MIX NaN", settings(NaN) },
        { "MIX inf", settings(INF) },
    };
    for (const auto& c : cases)
    {
        FakeEngine engine;
        engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
            for (int i = 0; i < n; ++i)
            {
                L[i] *= 0.5;
                R[i] *= 0.5;
            }
        };
        engine.prepare(48000.0, 128, 2);
        const auto in = constantInput(128, 0.5f, 0.5f);
        processInBlocks(engine, in, 128, settings());
        for (int k = 0; k < 5; ++k)
        {
            const auto out = processInBlocks(engine, in, 128, c.bad);
            for (size_t i = 0; i < 128; ++i)
            {
                ASSERT_TRUE(std::isfinite(out[0][i])) << c.name;
                ASSERT_LT(std::abs(out[0][i]), 1e9f) << c.name;
            }
        }
        std::vector<std::vector<float>> out;
        // 200 chunks are 25600 samples, enough for the glides to snap to their targets, so the
        // result must be exactly 0.5 * 0.5.
        for (int k = 0; k < 200; ++k)
            out = processInBlocks(engine, in, 128, settings());
        EXPECT_EQ(out[0][127], 0.25f) << c.name;
    }
}

// The engine still gets two channels to work on, the right one a copy of the left. What it writes
// to the right, here 9, must not reach the buffer.
TEST(ProcessorChannels, OneChannelBufferGetsItsChannelTwice)
{
    FakeEngine engine;
    engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
        for (int i = 0; i < n; ++i)
        {
            L[i] *= 2.0;
            R[i] = 9.0;
        }
    };
    engine.prepare(48000.0, 512, 1);
    juce::AudioBuffer<float> buffer(1, 300);
    for (int i = 0; i < 300; ++i)
        buffer.setSample(0, i, 0.001f * float(i));
    const auto s = settings();
    engine.process(buffer, s.data(), {});

    for (bool copy : engine.rightWasCopy)
        EXPECT_TRUE(copy);
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ(buffer.getSample(0, i), 0.002f * float(i));
    ASSERT_EQ(engine.renders.size(), 3u);
    int off = 0;
    for (const auto& r : engine.renders)
    {
        // rendered() gets pointers into the host's own buffer, moved on by the samples already
        // done: 0, 128 and 256 for the three chunks.
        EXPECT_EQ(r.left, buffer.getReadPointer(0) + off);
        EXPECT_EQ(r.right, r.left);
        off += r.n;
    }
}

TEST(ProcessorChannels, StereoRendersBothAndLeavesFurtherChannelsAlone)
{
    FakeEngine engine;
    engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
        std::fill(L, L + n, 0.1);
        std::fill(R, R + n, 0.2);
    };
    engine.prepare(48000.0, 512, 3);
    juce::AudioBuffer<float> buffer(3, 200);
    // The three channels start at 0.7, 0.6 and 0.5. The first two differ, so the right input
    // cannot pass for a copy, and the third must still read 0.5 at the end.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 200; ++i)
            buffer.setSample(c, i, 0.7f - 0.1f * float(c));
    const auto s = settings();
    engine.process(buffer, s.data(), {});

    for (int i = 0; i < 200; ++i)
    {
        ASSERT_FLOAT_EQ(buffer.getSample(0, i), 0.1f);
        ASSERT_FLOAT_EQ(buffer.getSample(1, i), 0.2f);
        ASSERT_EQ(buffer.getSample(2, i), 0.5f);
    }
    for (bool copy : engine.rightWasCopy)
        EXPECT_FALSE(copy);
    ASSERT_EQ(engine.renders.size(), 2u);
    EXPECT_EQ(engine.renders[1].left, buffer.getReadPointer(0) + 128);
    EXPECT_EQ(engine.renders[1].right, buffer.getReadPointer(1) + 128);
}

TEST(ProcessorChannels, EmptyBlocksAndUnpreparedFramesAreLeftAlone)
{
    FakeEngine unprepared;
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    buffer.setSample(0, 3, 0.5f);
    // Mix 0 and +12 dB would change the 0.5 plainly if the unprepared frame touched the block.
    const auto s = settings(0.0f, 12.0f);
    unprepared.process(buffer, s.data(), {});
    EXPECT_EQ(buffer.getSample(0, 3), 0.5f);
    EXPECT_TRUE(unprepared.runSizes.empty());

    FakeEngine engine;
    engine.prepare(48000.0, 512, 2);
    juce::AudioBuffer<float> noSamples(2, 0), noChannels(0, 64);
    engine.process(noSamples, s.data(), {});
    engine.process(noChannels, s.data(), {});
    EXPECT_TRUE(engine.runSizes.empty());
    // An empty block returns before the settings are adopted, so it does not use up the first
    // block's right to take them without a glide.
    EXPECT_EQ(engine.changes, 0);
    juce::DynamicObject record;
    engine.meter(record);
    EXPECT_FALSE(bool(record.getProperty("live")));
    EXPECT_EQ(int(record.getProperty("span")), 0);
}

TEST(ProcessorChannels, ClearedBufferIsMarkedWritten)
{
    // A host may skip a buffer still flagged as clear, and the engine's output would be lost.
    FakeEngine engine;
    engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
        std::fill(L, L + n, 0.5);
        std::fill(R, R + n, 0.5);
    };
    engine.prepare(48000.0, 64, 2);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    // Makes sure the flag is set to begin with, so that the check after process proves the frame
    // cleared it. AudioBuffer drops it when a write pointer is asked for.
    ASSERT_TRUE(buffer.hasBeenCleared());
    const auto s = settings();
    engine.process(buffer, s.data(), {});
    EXPECT_FALSE(buffer.hasBeenCleared());
    EXPECT_EQ(buffer.getSample(1, 63), 0.5f);
}

TEST(ProcessorBlocks, LongBlockIsCutIntoChunksAndThePositionAdvances)
{
    struct Case
    {
        bool playing, hasPosition;
    };
    // The position may move only if the transport is playing and the host gave a position; in the
    // other two cases all chunks see the same 8.0.
    for (const Case c : { Case { true, true }, Case { false, true }, Case { true, false } })
    {
        FakeEngine engine;
        engine.prepare(44100.0, 512, 2);
        HostInfo host;
        host.playing = c.playing;
        host.hasPosition = c.hasPosition;
        host.bpm = 90.0;
        host.ppq = 8.0;
        processInBlocks(engine, constantInput(300, 0.1f, 0.1f), 300, settings(), host);

        EXPECT_EQ(engine.runSizes, (std::vector<int> { 128, 128, 44 }));
        // Quarter notes per sample: 90 per minute at 44.1 kHz is 0.000034, so the second chunk
        // starts 0.00435 later than the first.
        const double step = c.playing && c.hasPosition ? 90.0 / 60.0 / 44100.0 : 0.0;
        ASSERT_EQ(engine.runPpq.size(), 3u);
        EXPECT_DOUBLE_EQ(engine.runPpq[0], 8.0);
        EXPECT_DOUBLE_EQ(engine.runPpq[1], 8.0 + 128 * step);
        EXPECT_DOUBLE_EQ(engine.runPpq[2], 8.0 + 256 * step);
        // After the block the frame's copy stands at the block's end, one step past the start of
        // the last chunk.
        EXPECT_DOUBLE_EQ(engine.hostNow().ppq, 8.0 + 300 * step);
        EXPECT_EQ(engine.hostNow().bpm, 90.0);
    }
}

TEST(ProcessorSettings, ChangedOnlyWhenTheValuesDiffer)
{
    FakeEngine engine;
    engine.prepare(48000.0, 512, 2);
    const auto in = constantInput(300, 0.1f, 0.1f);
    processInBlocks(engine, in, 300, settings(40.0f));
    // The block has three chunks but the settings are compared with those held, so changed() comes
    // once and not per chunk.
    EXPECT_EQ(engine.changes, 1);
    EXPECT_EQ(engine.changedWith[MIX], 40.0f);

    processInBlocks(engine, in, 300, settings(40.0f));
    EXPECT_EQ(engine.changes, 1);

    auto s = settings(40.0f);
    s[2] = 1e-30f;
    processInBlocks(engine, in, 300, s);
    // The comparison has no tolerance: even a step from 0 to 1e-30 reaches the engine.
    EXPECT_EQ(engine.changes, 2);
    EXPECT_EQ(engine.changedWith[2], 1e-30f);

    // -0 and +0 differ bytewise.
    s[2] = -0.0f;
    processInBlocks(engine, in, 300, s);
    s[2] = 0.0f;
    processInBlocks(engine, in, 300, s);
    // Two more calls: 1e-30 to -0, then -0 to +0. The second would be missed by a float
    // comparison, which holds the two zeros equal.
    EXPECT_EQ(engine.changes, 4);

    // A new stream adopts its settings again.
    engine.prepare(48000.0, 512, 2);
    processInBlocks(engine, in, 300, s);
    EXPECT_EQ(engine.changes, 5);
}

TEST(ProcessorSettings, FrameWithoutMixOutputOrBypassUsesNeutralValues)
{
    // Three settings that would read as MIX 0, +99 dB and bypass on if the frame used them.
    struct Case
    {
        int mix, out, bypass;
    };
    // An index counts as absent when it is negative or not below the number of settings; 3 is the
    // first one past the end of three.
    for (const Case c : { Case { -1, -1, -1 }, Case { 5, 6, 9 }, Case { 3, 4, -2 } })
    {
        FakeEngine engine(3, c.mix, c.out, c.bypass);
        engine.onRun = [](FakeEngine&, double* L, double* R, int n) {
            std::fill(L, L + n, 0.3);
            std::fill(R, R + n, 0.3);
        };
        engine.prepare(48000.0, 512, 2);
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        const float values[3] = { 0.0f, 99.0f, 1.0f };
        engine.process(buffer, values, {});
        // The full 0.3 shows mix 100, 0 dB and bypass off. The dry input is silent, so mix 0 or
        // bypass would have given 0.
        EXPECT_FLOAT_EQ(buffer.getSample(0, 10), 0.3f) << c.mix;
        EXPECT_EQ(engine.changedWith, std::vector<float>(values, values + 3));
    }
}

// The side chain is set anew for each process call and covers the whole block, all its chunks
// included. When it is not set again, the engine sees the flag off and zeros instead of the old
// samples.
TEST(ProcessorSideChain, SideChainIsCleanedAndValidForOneBlock)
{
    FakeEngine engine;
    std::vector<double> seenL, seenR;
    std::vector<bool> seenSide;
    engine.onRun = [&](FakeEngine& e, double*, double*, int n) {
        seenSide.push_back(e.sideNow());
        seenL.insert(seenL.end(), e.sideLeft(), e.sideLeft() + n);
        seenR.insert(seenR.end(), e.sideRight(), e.sideRight() + n);
    };
    engine.prepare(48000.0, 512, 2);
    std::vector<float> sideL(300), sideR(300);
    for (size_t i = 0; i < 300; ++i)
    {
        sideL[i] = 0.01f * float(i);
        sideR[i] = -0.01f * float(i);
    }
    sideL[5] = NaN;
    // Lies in the third chunk, so the cleaning must also work away from the start of the block; it
    // comes out as 64.
    sideR[260] = 100.0f;
    const auto in = constantInput(300, 0.1f, 0.1f);

    engine.setSideChain(sideL.data(), sideR.data());
    processInBlocks(engine, in, 300, settings());
    ASSERT_EQ(seenL.size(), 300u);
    for (size_t i = 0; i < 300; ++i)
    {
        ASSERT_EQ(seenL[i], clean(sideL[i])) << i;
        ASSERT_EQ(seenR[i], clean(sideR[i])) << i;
    }
    EXPECT_EQ(seenSide, (std::vector<bool> { true, true, true }));

    seenL.clear();
    seenR.clear();
    processInBlocks(engine, in, 300, settings());
    EXPECT_EQ(seenSide, (std::vector<bool> { true, true, true, false, false, false }));
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(seenL[i] + seenR[i], 0.0);

    seenL.clear();
    seenR.clear();
    engine.setSideChain(sideL.data(), nullptr);
    processInBlocks(engine, in, 300, settings());
    // With no right side chain, the left one serves for both.
    EXPECT_EQ(seenL, seenR);
}

TEST(ProcessorMeter, RecordHoldsPeaksUntilRead)
{
    FakeEngine engine;
    engine.latencyValue = 64;
    engine.prepare(44100.0, 512, 2);
    std::vector<std::vector<float>> in(2, std::vector<float>(300, 0.1f));
    in[1][200] = -0.5f;
    // +6 dB is adopted by the first block without a glide, so the output peak is the input peak of
    // 0.5 times 1.995 from the start.
    processInBlocks(engine, in, 300, settings(100.0f, 6.0f));
    // A second, quieter block must not lower the held peak, while its 100 samples add to the span.
    processInBlocks(engine, constantInput(100, 0.2f, 0.2f), 100, settings(100.0f, 6.0f));

    juce::DynamicObject first;
    engine.meter(first);
    const char* keys[] = { "type", "inPk", "outPk", "latency", "load", "overruns", "sr", "live", "span" };
    const auto& props = first.getProperties();
    ASSERT_EQ(props.size(), 9);
    // The properties keep the order they were set in, so comparing by index fixes the order of the
    // record as well as its names.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(props.getName(i).toString(), juce::String(keys[i]));

    EXPECT_EQ(first.getProperty("type").toString(), "meter");
    // The stored type is checked besides the value, because var converts silently between numbers
    // and a changed type would otherwise go unnoticed.
    EXPECT_TRUE(first.getProperty("inPk").isDouble());
    EXPECT_DOUBLE_EQ(double(first.getProperty("inPk")), 0.5);
    EXPECT_NEAR(double(first.getProperty("outPk")), 0.5 * std::pow(10.0, 6.0 / 20.0), 1e-6);
    EXPECT_TRUE(first.getProperty("latency").isInt());
    EXPECT_EQ(int(first.getProperty("latency")), 64);
    EXPECT_TRUE(first.getProperty("load").isDouble());
    EXPECT_TRUE(first.getProperty("overruns").isInt());
    EXPECT_EQ(int(first.getProperty("overruns")), 0);
    EXPECT_TRUE(first.getProperty("sr").isDouble());
    EXPECT_EQ(double(first.getProperty("sr")), 44100.0);
    EXPECT_TRUE(first.getProperty("live").isBool());
    EXPECT_TRUE(bool(first.getProperty("live")));
    EXPECT_TRUE(first.getProperty("span").isInt());
    EXPECT_EQ(int(first.getProperty("span")), 400);

    juce::DynamicObject second;
    // Peaks, span and live describe the time since the last reading and start over. The delay is a
    // standing state and is reported again.
    engine.meter(second);
    EXPECT_EQ(double(second.getProperty("inPk")), 0.0);
    EXPECT_EQ(double(second.getProperty("outPk")), 0.0);
    EXPECT_FALSE(bool(second.getProperty("live")));
    EXPECT_EQ(int(second.getProperty("span")), 0);
    EXPECT_EQ(int(second.getProperty("latency")), 64);
}

TEST(ProcessorMeter, LoadIsPublishedAfterAboutOneSecondOfAudio)
{
    FakeEngine engine;
    engine.onRun = [](FakeEngine&, double* L, double*, int n) {
        for (int i = 0; i < n; ++i)
            L[i] = std::tanh(L[i] * 1.0001);
    };
    engine.prepare(48000.0, 480, 2);
    const auto in = constantInput(480, 0.1f, 0.1f);
    juce::DynamicObject record;
    // 99 blocks of 480 are 47520 samples, just short of one second at 48 kHz, so the load must
    // still read 0. The hundredth block completes the second.
    for (int i = 0; i < 99; ++i)
        processInBlocks(engine, in, 480, settings());
    engine.meter(record);
    EXPECT_EQ(double(record.getProperty("load")), 0.0);

    processInBlocks(engine, in, 480, settings());
    engine.meter(record);
    const double load = record.getProperty("load");
    EXPECT_GT(load, 0.0);
    EXPECT_TRUE(std::isfinite(load));
}

TEST(ProcessorMessages, SetGoesToSetSwitchEverythingElseToMessage)
{
    auto parse = [](const char* json) { return juce::JSON::parse(juce::String(json)); };
    FakeEngine engine;
    engine.receive(parse(R"({"type": "set", "k": "listen", "v": true})"));
    engine.receive(parse(R"({"type": "set", "k": "size", "v": 2048})"));
    // A "set" without key or value is still a switch: it arrives with an empty key and a void
    // value, and setSwitch has to cope with both.
    engine.receive(parse(R"({"type": "set"})"));
    ASSERT_EQ(engine.switches.size(), 3u);
    EXPECT_EQ(engine.switches[0].first, "listen");
    EXPECT_TRUE(engine.switches[0].second.isBool());
    EXPECT_TRUE(bool(engine.switches[0].second));
    EXPECT_EQ(engine.switches[1].first, "size");
    EXPECT_EQ(int(engine.switches[1].second), 2048);
    EXPECT_EQ(engine.switches[2].first, "");
    EXPECT_TRUE(engine.switches[2].second.isVoid());
    EXPECT_TRUE(engine.messages.empty());

    // Only an object whose type is "set" counts as a switch. The list, the bare text "set", the
    // void value and the object without a type all go to message().
    const juce::var others[] = {
        parse(R"({"type": "wantProfile"})"),
        parse(R"({"type": "profile", "text": "x"})"),
        parse(R"({"k": "listen", "v": true})"),
        parse(R"([1, 2])"),
        juce::var("set"),
        juce::var(),
    };
    for (const auto& msg : others)
        engine.receive(msg);
    ASSERT_EQ(engine.messages.size(), std::size(others));
    for (size_t i = 0; i < std::size(others); ++i)
        EXPECT_TRUE(engine.messages[i].equalsWithSameType(others[i])) << i;
    // The engine gets the same object and not a deep copy, as var shares objects by reference
    // count.
    EXPECT_EQ(engine.messages[1].getDynamicObject(), others[1].getDynamicObject());
    EXPECT_EQ(engine.switches.size(), 3u);
}

// The values a frame gives when an engine adds nothing of its own, asked for before prepare: no
// tail, no state to save, and a restored text that is accepted without effect.
TEST(ProcessorDefaults, FrameDefaultsAreQuiet)
{
    FakeEngine engine;
    const auto s = settings();
    EXPECT_EQ(engine.tailSeconds(s.data()), 0.0);
    EXPECT_EQ(engine.idle(s.data()), 0);
    EXPECT_EQ(engine.stateText(), juce::String());
    engine.restoreText("anything");
    EXPECT_EQ(engine.latency(), 0);
}

} // namespace
} // namespace qiro::fx::test
