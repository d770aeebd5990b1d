/*
 * Runs audio through complete engines and compares the output with the input, shifted by the
 * window size that the engine reports as its latency. The first tests settle that latency and the
 * rounding of settings, on which the later ones build. Then come cases where the output must equal
 * the delayed input, measurements of how much noise is removed and how well tones survive, and
 * LISTEN, which plays the removed part. Level measurements skip the start of the signal, where the
 * engine is still settling.
 */
#include "EngineDriver.h"

#include <gtest/gtest.h>

namespace denoise::test
{
namespace
{

// ---- Window size and latency --------------------------------------------------------------

struct LatencyCase
{
    double fs;
    int fast, balanced, fine;
};

class LatencyCases : public ::testing::TestWithParam<LatencyCase>
{};

TEST_P(LatencyCases, LatencyIsTheWindowSizeOfEveryQuality)
{
    const auto c = GetParam();
    EngineDriver d(c.fs);
    // In the order of the quality setting's values 0, 1 and 2. No audio is processed: the latency
    // follows from the settings and the prepared rate alone.
    const int want[3] = { c.fast, c.balanced, c.fine };
    for (int q = 0; q < 3; ++q)
    {
        d.settings[QUALITY] = static_cast<float>(q);
        EXPECT_EQ(d.latency(), want[q]) << "fs " << c.fs << " quality " << q;
    }
}

// The windows double just above 70 kHz and again just above 140 kHz, which keeps their length in
// time similar: 2048 samples at 48 kHz and 4096 at 96 kHz both last 42.7 ms.
INSTANTIATE_TEST_SUITE_P(Rates, LatencyCases,
                         ::testing::Values(LatencyCase { 44100, 1024, 2048, 4096 },
                                           LatencyCase { 48000, 1024, 2048, 4096 },
                                           LatencyCase { 70000, 1024, 2048, 4096 },
                                           LatencyCase { 70001, 2048, 4096, 8192 },
                                           LatencyCase { 96000, 2048, 4096, 8192 },
                                           LatencyCase { 140000, 2048, 4096, 8192 },
                                           LatencyCase { 140001, 4096, 8192, 16384 },
                                           LatencyCase { 192000, 4096, 8192, 16384 }));

TEST(EngineSettings, QualityRoundsHalvesToEvenAndClamps)
{
    // Rounding comes first, then the limits: 1.5 and 2.5 both give 2, 0.5 gives 0, and 3.4 rounds
    // to 3 and is held at 2. The huge values do not fit an int, so they must be limited before any
    // conversion.
    const struct
    {
        float v;
        int q;
    } cases[] = {
        { 0.0f, 0 },
        { 0.49f, 0 },
        { 0.5f, 0 },
        { 0.51f, 1 },
        { 1.5f, 2 },
        { 2.5f, 2 },
        { -0.5f, 0 },
        { -7.0f, 0 },
        { 3.4f, 2 },
        { 1e30f, 2 },
        { -1e30f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(qualityOf(c.v), c.q) << c.v;
    // NaN has no nearest quality and gives Balanced.
    EXPECT_EQ(qualityOf(std::nanf("")), 1);

    EngineDriver d(48000);
    d.settings[QUALITY] = 2.5f;
    EXPECT_EQ(d.latency(), 4096);
    d.settings[QUALITY] = 0.5f;
    EXPECT_EQ(d.latency(), 1024);
}

TEST(EngineSettings, ModeIsAdaptiveOnlyWhenItRoundsToOne)
{
    EXPECT_TRUE(adaptiveOf(1.0f));
    EXPECT_TRUE(adaptiveOf(1.4f));
    EXPECT_TRUE(adaptiveOf(0.6f));
    // Halves go to the even neighbour, so 0.5 becomes 0 and 1.5 becomes 2; neither is 1.
    EXPECT_FALSE(adaptiveOf(0.5f));
    EXPECT_FALSE(adaptiveOf(1.5f));
    EXPECT_FALSE(adaptiveOf(0.0f));
    EXPECT_FALSE(adaptiveOf(std::nanf("")));
}

// ---- Pass-through properties ----------------------------------------------------------------

// A stereo signal whose channels differ: a tone on the left, noise on the right.
Stereo distinctChannels(size_t n, double fs)
{
    // Noise fills both channels, then the loop overwrites the left with the tone. Any leak between
    // the channels would show as a difference from the input.
    Stereo s = whiteNoise(n, 0.1, 4);
    for (size_t i = 0; i < n; ++i)
        s.L[i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / fs));
    return s;
}

void expectDelayedCopy(const Stereo& in, const Stereo& out, int delay, double tol)
{
    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The first `delay` samples have no input behind them and must be silent.
        const float wantL = i >= static_cast<size_t>(delay) ? in.L[i - static_cast<size_t>(delay)] : 0.0f;
        const float wantR = i >= static_cast<size_t>(delay) ? in.R[i - static_cast<size_t>(delay)] : 0.0f;
        worst = std::max({ worst, std::abs(static_cast<double>(out.L[i]) - wantL),
                           std::abs(static_cast<double>(out.R[i]) - wantR) });
    }
    EXPECT_LT(worst, tol);
}

struct PassCase
{
    double fs;
    int quality;
};

class PassThrough : public ::testing::TestWithParam<PassCase>
{};

TEST_P(PassThrough, UnityGainsWhileLearningDelayByExactlyOneWindowWithoutMixingChannels)
{
    const auto c = GetParam();
    EngineDriver d(c.fs);
    d.settings[QUALITY] = static_cast<float>(c.quality);
    // Set before the first sample, so the gains are at unity for the whole signal although the
    // reduction keeps its default.
    d.setSwitch("learn", true);
    const Stereo in = distinctChannels(static_cast<size_t>(c.fs), c.fs);
    const Stereo out = d.process(in);
    expectDelayedCopy(in, out, windowSize(c.quality, c.fs), 1e-6);
}

TEST_P(PassThrough, ReductionZeroGivesTheDelayedInputWhateverTheNoise)
{
    const auto c = GetParam();
    EngineDriver d(c.fs);
    d.settings[QUALITY] = static_cast<float>(c.quality);
    d.settings[REDUCTION] = 0.0f;
    Stereo in = whiteNoise(static_cast<size_t>(2 * c.fs), 0.05, 9);
    // The tone gives the spectrum both noise-like and clearly louder bins, and neither kind may be
    // changed at zero reduction.
    addSine(in, 0.2, 1000.0, c.fs);
    const Stereo out = d.process(in);
    expectDelayedCopy(in, out, windowSize(c.quality, c.fs), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PassThrough,
                         ::testing::Values(PassCase { 48000, 0 }, PassCase { 48000, 1 }, PassCase { 48000, 2 },
                                           PassCase { 44100, 1 }, PassCase { 96000, 1 }, PassCase { 192000, 2 }));

TEST(EngineOutput, AllZeroInputStaysZero)
{
    EngineDriver d(48000);
    const Stereo out = d.process(silence(48000));
    for (size_t i = 0; i < out.size(); ++i)
    {
        // Compared exactly: silence leaves no rounding residue, and a NaN from dividing by zero
        // power would fail as well.
        ASSERT_EQ(out.L[i], 0.0f) << i;
        ASSERT_EQ(out.R[i], 0.0f) << i;
    }
}

TEST(EngineOutput, FirstWindowOfOutputIsSilentThenTheSignalArrives)
{
    EngineDriver d(48000);
    const Stereo in = whiteNoise(8192, 0.1, 5);
    const Stereo out = d.process(in);
    // Only rounding leaks into the first window (the gains spread the silent part a little).
    EXPECT_LT(rms(out.L, 0, 2048), 1e-12);
    // Noise at 0.1 cut by the default 12 dB would still leave 0.025, so this holds whether or not
    // the noise is already being reduced.
    EXPECT_GT(rms(out.L, 2048, 8192), 0.01);
}

TEST(EngineOutput, OutputDoesNotDependOnBlockSize)
{
    Stereo in = pinkNoise(1 << 17, 0.05, 48000.0, 3);
    addSine(in, 0.1, 997.0, 48000.0);
    Stereo want;
    bool first = true;
    // 512 comes first and sets the reference. 1, 7 and 300 put block ends in the middle of hops,
    // and 4096 is the largest block the driver prepares for.
    for (int block : { 512, 1, 7, 128, 300, 4096 })
    {
        // A new engine for each size, so that no tracked noise floor carries over. The samples
        // must then match bit for bit.
        EngineDriver d(48000);
        const Stereo out = d.process(in, block);
        if (first)
        {
            want = out;
            first = false;
            continue;
        }
        size_t mismatches = 0;
        for (size_t i = 0; i < out.size(); ++i)
            mismatches += (out.L[i] != want.L[i]) + (out.R[i] != want.R[i]);
        EXPECT_EQ(mismatches, 0u) << "block " << block;
    }
}

TEST(EngineOutput, QualityChangeWhileRunningMovesToTheNewWindowAndItsDelay)
{
    EngineDriver d(48000);
    // With no reduction the output is the plain delayed input, which makes the new delay directly
    // visible.
    d.settings[REDUCTION] = 0.0f;
    const Stereo in = distinctChannels(96000, 48000.0);
    const Stereo first(Stereo { std::vector<float>(in.L.begin(), in.L.begin() + 48000),
                                std::vector<float>(in.R.begin(), in.R.begin() + 48000) });
    d.process(first);
    d.settings[QUALITY] = 2.0f;
    const Stereo rest { std::vector<float>(in.L.begin() + 48000, in.L.end()),
                        std::vector<float>(in.R.begin() + 48000, in.R.end()) };
    const Stereo out = d.process(rest);
    // This is the latency the engine is running at, not the one worked out from settings that
    // latencyOf returns.
    EXPECT_EQ(d.engine.latency(), 4096);
    // After the fade down, the wait for the emptied delay and the fade up, the output is the
    // input delayed by the new window.
    for (size_t i = 24000; i < out.size(); ++i)
        ASSERT_NEAR(out.L[i], in.L[48000 + i - 4096], 1e-6) << i;
}

TEST(EngineOutput, LearnedModeWithoutAProfileUsesTheTrackedFloor)
{
    Stereo in = pinkNoise(1 << 16, 0.05, 48000.0, 12);
    addSine(in, 0.1, 440.0, 48000.0);
    EngineDriver adaptive(48000), learned(48000);
    learned.settings[MODE] = 0.0f;
    const Stereo a = adaptive.process(in);
    const Stereo b = learned.process(in);
    // Exact equality: both modes must take the same path when there is no profile, not merely
    // sound alike.
    EXPECT_EQ(a.L, b.L);
    EXPECT_EQ(a.R, b.R);
}

// ---- Noise reduction on steady noise ----------------------------------------------------------

struct NoiseCase
{
    const char* name;
    bool pink;
};

class SteadyNoise : public ::testing::TestWithParam<NoiseCase>
{};

Stereo noiseOf(const NoiseCase& c, size_t n, double level)
{
    // The pink kind needs n to be a power of two; the tests below pass 1 << 18.
    return c.pink ? pinkNoise(n, level, 48000.0, 21) : whiteNoise(n, level, 21);
}

TEST_P(SteadyNoise, NoiseAloneIsCutByTheReductionAfterTwoSeconds)
{
    const size_t n = 1 << 18; // 5.46 s
    const Stereo in = noiseOf(GetParam(), n, 0.05);
    EngineDriver d(48000);
    const Stereo out = d.process(in);
    // Two seconds for the noise floor to settle plus one window of delay. The input is read 2048
    // samples earlier, so both ranges hold the same sound.
    const size_t from = 2 * 48000 + 2048, to = n;
    const double cut = -db((rms(out.L, from, to) + rms(out.R, from, to))
                           / (rms(in.L, from - 2048, to - 2048) + rms(in.R, from - 2048, to - 2048)));
    EXPECT_NEAR(cut, 12.0, 1.5);
}

TEST_P(SteadyNoise, SteadyToneOverTheNoiseKeepsItsLevel)
{
    const size_t n = 1 << 18;
    Stereo in = noiseOf(GetParam(), n, 0.02);
    const double hz = 1000.0;
    addSine(in, 0.1, hz, 48000.0);
    EngineDriver d(48000);
    const Stereo out = d.process(in);
    const size_t from = 2 * 48000 + 2048, to = n;
    // Projecting on sine and cosine picks the tone out of the noise and ignores its phase, so the
    // delay does not disturb the comparison.
    const double inAmp = toneAmplitude(in.L, from - 2048, to - 2048, hz, 48000.0);
    const double outAmp = toneAmplitude(out.L, from, to, hz, 48000.0);
    EXPECT_NEAR(db(outAmp / inAmp), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SteadyNoise,
                         ::testing::Values(NoiseCase { "white", false }, NoiseCase { "pink", true }),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- LISTEN ---------------------------------------------------------------------------------

TEST(Listen, OnPureNoiseAtFullReductionTheOutputApproachesTheInput)
{
    const size_t n = 1 << 18;
    const Stereo in = whiteNoise(n, 0.05, 31);
    EngineDriver d(48000);
    // At 40 dB a noise bin keeps a hundredth of its amplitude, so the removed part is about 0.99
    // of the input. That puts the error near -40 dB at best, and the limit of -25 dB leaves room
    // for gains that fluctuate.
    d.settings[REDUCTION] = 40.0f;
    d.setSwitch("listen", true);
    const Stereo out = d.process(in);
    const size_t from = 2 * 48000 + 2048, to = n;
    double err = 0.0, ref = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double e = out.L[i] - in.L[i - 2048];
        err += e * e;
        ref += static_cast<double>(in.L[i - 2048]) * in.L[i - 2048];
    }
    EXPECT_LT(10.0 * std::log10(err / ref), -25.0);
}

TEST(Listen, OnACleanSignalTheOutputApproachesSilence)
{
    const size_t n = 1 << 17;
    Stereo in = silence(n);
    addSine(in, 0.3, 1000.0, 48000.0);
    addSine(in, 0.1, 3100.0, 48000.0);
    EngineDriver d(48000);
    d.settings[REDUCTION] = 40.0f;
    d.setSwitch("listen", true);
    const Stereo out = d.process(in);
    const size_t from = 48000, to = n;
    // Steady tones have the same RMS wherever they are measured, so the input range needs no shift
    // for the delay.
    EXPECT_LT(db(rms(out.L, from, to) / rms(in.L, from, to)), -40.0);
}

TEST(Listen, PlaysAtFullMixWhateverTheMixSetting)
{
    const size_t n = 1 << 16;
    const Stereo in = whiteNoise(n, 0.05, 35);
    EngineDriver full(48000), none(48000);
    // If the mix still applied, this engine would play the delayed input in place of the removed
    // noise, and the two outputs would differ.
    none.settings[MIX] = 0.0f;
    full.setSwitch("listen", true);
    none.setSwitch("listen", true);
    const Stereo a = full.process(in);
    const Stereo b = none.process(in);
    double worst = 0.0;
    for (size_t i = 24000; i < n; ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a.L[i]) - b.L[i]));
    EXPECT_LT(worst, 1e-6);
}

TEST(Listen, SwitchingOffGlidesBackToTheProcessedSignal)
{
    const size_t n = 1 << 17;
    const Stereo in = whiteNoise(n, 0.05, 33);
    EngineDriver on(48000), off(48000);
    on.settings[REDUCTION] = off.settings[REDUCTION] = 40.0f;
    on.setSwitch("listen", true);
    on.process(in);
    // Both engines hear the same input throughout, so their tracked noise floors agree and only
    // the LISTEN switch sets them apart.
    off.process(in);
    on.setSwitch("listen", false);
    const Stereo a = on.process(in);
    const Stereo b = off.process(in);
    // 20 ms glide: well past 10 time constants the two engines agree again.
    double worst = 0.0;
    // One second is 50 times the 20 ms of the glide, so nothing measurable of the LISTEN signal is
    // left.
    for (size_t i = 48000; i < n; ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a.L[i]) - b.L[i]));
    EXPECT_LT(worst, 1e-6);
}

} // namespace
} // namespace denoise::test
