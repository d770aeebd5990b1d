/*
 * Runs the noise tracker on made-up power spectra and checks the floor it leaves in nAd. Each test
 * builds a WindowSet for a window size and sample rate, writes s.stft.psd and calls trackNoise()
 * once per window, so smoothing, minima and counters carry over from call to call. The floor is a
 * minimum of smoothed power raised by a bias, then limited against its neighbours in frequency.
 * Flat, noisy, tonal and stepped inputs bring out these steps one by one.
 */
#include "denoise/engine/NoiseTracker.h"
#include "denoise/engine/WindowSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace denoise
{
namespace
{

struct ConstantsCase
{
    double fs;
    int n, base, sub, warm;
    double bias;
};

class TrackerConstants : public ::testing::TestWithParam<ConstantsCase>
{};

TEST_P(TrackerConstants, StretchAndWarmUpLengthsFollowTheHop)
{
    const auto c = GetParam();
    WindowSet s;
    s.build(c.n, c.base, c.fs);
    EXPECT_EQ(s.tracker.sub, c.sub);
    EXPECT_EQ(s.tracker.warm, c.warm);
    EXPECT_DOUBLE_EQ(s.tracker.bias, c.bias);
    EXPECT_DOUBLE_EQ(s.tracker.aS, std::exp(-s.hopT / 0.12));
}

// The lengths count windows, so they shrink as a window step gets longer: 47 and 23 at N 1024
// become 23 and 11 at N 2048. Doubling rate and N together, as in the last case, leaves them
// unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, TrackerConstants,
                         ::testing::Values(ConstantsCase { 48000, 1024, 1024, 47, 23, 1.5 },
                                           ConstantsCase { 48000, 2048, 2048, 23, 11, 1.78 },
                                           ConstantsCase { 48000, 4096, 4096, 12, 6, 2.25 },
                                           ConstantsCase { 44100, 1024, 1024, 43, 21, 1.5 },
                                           ConstantsCase { 44100, 2048, 2048, 22, 10, 1.78 },
                                           ConstantsCase { 44100, 4096, 4096, 11, 5, 2.25 },
                                           // The bias goes by the base size, not by N.
                                           ConstantsCase { 96000, 4096, 2048, 23, 11, 1.78 }));

TEST(TrackerConstants, NeighbourhoodIsEightBinsOrATenthOfTheFrequencyAtMost48)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    // A tenth of the bin number is rounded with halves going up: bin 84 gives 8.4 and stays at 8,
    // bin 85 gives 8.5 and goes to 9, bin 475 gives 47.5 and reaches the cap of 48.
    EXPECT_EQ(s.tracker.wPk[0], 8);
    EXPECT_EQ(s.tracker.wPk[84], 8);
    EXPECT_EQ(s.tracker.wPk[85], 9);
    EXPECT_EQ(s.tracker.wPk[200], 20);
    EXPECT_EQ(s.tracker.wPk[474], 47);
    EXPECT_EQ(s.tracker.wPk[475], 48);
    EXPECT_EQ(s.tracker.wPk[1024], 48);
}

void fill(WindowSet& s, double v)
{
    std::fill(s.stft.psd.begin(), s.stft.psd.end(), v);
}

TEST(Tracker, BiasGrowsLinearlyOverSixStretchesAfterTheWarmUp)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    fill(s, 1.0);
    // The floor stays at zero for warm - 1 windows. The next window is the first to give one, and
    // it is t = 0 of the loop below.
    for (int i = 0; i < s.tracker.warm - 1; ++i)
    {
        trackNoise(s.tracker, s.stft.psd.data());
        ASSERT_EQ(s.tracker.nAd[10], 0.0) << "warm-up window " << i;
    }
    const int full = SUBS * s.tracker.sub;
    for (int t = 0; t <= full + 20; ++t)
    {
        trackNoise(s.tracker, s.stft.psd.data());
        // With a flat input of 1 the minimum is 1 and the limit does not bite, so the floor is the
        // bias factor itself: 1.0 at t = 0, 1.39 at t = 69 and 1.78 from t = 138 on, after six
        // stretches of 23.
        const double b = 1.0 + (s.tracker.bias - 1.0) * std::min(t, full) / full;
        ASSERT_NEAR(s.tracker.nAd[10], b, 1e-12) << "window " << t << " after the warm-up";
        // The zero tolerance asks for an exact match, as bin 0 is a copy of bin 1.
        ASSERT_NEAR(s.tracker.nAd[0], s.tracker.nAd[1], 0.0);
    }
}

// Exponentially distributed powers (the power of one bin of Gaussian noise) with mean `mean`.
void noiseWindow(WindowSet& s, std::mt19937& rng, double mean)
{
    // The distribution takes a rate, which is one over the mean.
    std::exponential_distribution<double> e(1.0 / mean);
    for (auto& v : s.stft.psd)
        v = e(rng);
}

TEST(Tracker, SteadyToneStandsNoMoreThan3dBAboveItsNeighbourhood)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    std::mt19937 rng(4u);
    const int tone = 300;
    for (int i = 0; i < 400; ++i)
    {
        noiseWindow(s, rng, 1e-6);
        for (int k = tone - 1; k <= tone + 1; ++k)
            s.stft.psd[k] += 1e-2; // 40 dB over the noise
        trackNoise(s.tracker, s.stft.psd.data());
    }
    const int w = s.tracker.wPk[tone];
    double mean = 0.0;
    for (int k = tone - w; k <= tone + w; ++k)
        mean += std::log(s.tracker.nAd[k]);
    mean /= 2 * w + 1;
    for (int k = tone - 1; k <= tone + 1; ++k)
    {
        // The factor 2 is the 3 dB. The slack of 0.05 is needed because a bin is held to the mean
        // from before the last pass, and the lowering done in that pass brings the mean itself
        // down a little further.
        EXPECT_LE(std::log(s.tracker.nAd[k]), mean + std::log(2.0) + 0.05) << k;
        EXPECT_LT(s.tracker.nAd[k], 1e-5) << k; // the floor stays with the noise, far below the tone
    }
}

// The tracked floor as the rule states it, computed plainly from the tracker's own state: the
// corrected minimum, four full passes of the limit, then back from logarithms.
std::vector<double> plainFloor(const WindowSet& s)
{
    const int h = s.half;
    const double b = 1.0 + (s.tracker.bias - 1.0) * s.tracker.tt / (SUBS * s.tracker.sub);
    std::vector<double> lg(static_cast<size_t>(h) + 1), cs(static_cast<size_t>(h) + 2);
    // The 1e-30 keeps the logarithm finite where a minimum is zero.
    for (int k = 0; k <= h; ++k)
        lg[k] = std::log(b * std::min(s.tracker.actMin[k], s.tracker.minSt[k]) + 1e-30);
    for (int pass = 0; pass < 4; ++pass)
    {
        // The running sums are taken before the pass changes a bin, so each bin is held to the
        // levels the pass began with. cs[hi + 1] - cs[lo] is the sum of bins lo to hi.
        cs[0] = 0.0;
        for (int k = 0; k <= h; ++k)
            cs[k + 1] = cs[k] + lg[k];
        for (int k = 1; k <= h; ++k)
        {
            // Bin 0 stays out of the means, and near the ends the neighbourhood is cut short: bin
            // 1 with a width of 8 averages bins 1 to 9.
            const int lo = std::max(1, k - s.tracker.wPk[k]);
            const int hi = std::min(h, k + s.tracker.wPk[k]);
            lg[k] = std::min(lg[k], (cs[hi + 1] - cs[lo]) / (hi - lo + 1) + std::log(2.0));
        }
    }
    std::vector<double> out(lg.size());
    for (int k = 1; k <= h; ++k)
        out[k] = std::exp(lg[k]);
    out[0] = out[1];
    return out;
}

TEST(Tracker, FloorMatchesThePlainRuleOnTonesAndNoise)
{
    for (int n : { 1024, 2048, 16384 })
    {
        WindowSet s;
        s.build(n, std::min(n, 4096), n > 4096 ? 192000.0 : 48000.0);
        std::mt19937 rng(static_cast<unsigned>(n));
        double worst = 0.0;
        for (int i = 0; i < 120; ++i)
        {
            noiseWindow(s, rng, 1e-6);
            // Tones near both ends and in the middle, some of them coming and going.
            for (int k : { 3, 4, 60, 61, s.half / 2, s.half - 20, s.half })
                if (k % 3 != 0 || i % 20 < 10)
                    s.stft.psd[k] += 1e-3;
            // A steady hump of partials, each a few dB over the next, where the limit's later
            // passes keep finding more to lower.
            for (int k = 200; k < 200 + 120; k += 3)
                s.stft.psd[k] += 1e-6 * (2.0 + (k % 7));
            trackNoise(s.tracker, s.stft.psd.data());
            // During the warm-up nAd is still zero while the plain rule already gives a value, so
            // the ratio would read as a total miss.
            if (s.tracker.tn < s.tracker.warm)
                continue;
            const auto want = plainFloor(s);
            for (int k = 0; k <= s.half; ++k)
                worst = std::max(worst, std::abs(s.tracker.nAd[k] / want[k] - 1.0));
        }
        EXPECT_LT(worst, 1e-9) << "N " << n;
    }
}

TEST(Tracker, FloorOfPlainNoiseSitsNearTheNoiseLevel)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    std::mt19937 rng(8u);
    for (int i = 0; i < 400; ++i)
    {
        noiseWindow(s, rng, 1e-6);
        trackNoise(s.tracker, s.stft.psd.data());
    }
    double sumDb = 0.0;
    for (int k = 1; k <= s.half; ++k)
        sumDb += 10.0 * std::log10(s.tracker.nAd[k] / 1e-6);
    // A minimum of noise lies below its mean. The bias of 1.78, fully grown long before window
    // 400, has to make up for that to within 2 dB.
    EXPECT_NEAR(sumDb / s.half, 0.0, 2.0);
}

// A deterministic level step: every bin carries `before` for 3 s, then `after`.
struct Step
{
    WindowSet s;
    std::vector<double> level; // nAd[20] after each window following the step
    Step(double before, double after, double seconds)
    {
        s.build(2048, 2048, 48000);
        // Three seconds outlast the six stretches, so the bias has stopped growing by the time of
        // the step.
        const int settle = static_cast<int>(3.0 / s.hopT);
        fill(s, before);
        for (int i = 0; i < settle; ++i)
            trackNoise(s.tracker, s.stft.psd.data());
        fill(s, after);
        for (int i = 0; i < static_cast<int>(seconds / s.hopT); ++i)
        {
            trackNoise(s.tracker, s.stft.psd.data());
            level.push_back(s.tracker.nAd[20]);
        }
    }
};

TEST(Tracker, FollowsADropAsFastAsTheSmoothingAllows)
{
    Step st(1.0, 0.1, 1.0);
    for (size_t i = 0; i < st.level.size(); ++i)
    {
        // While the power falls each smoothed value is a new minimum, so the floor is the smoothed
        // power times the full bias. After 0.5 s, 0.9 * exp(-0.5 / 0.12) is about 0.014, which
        // puts the level some 0.6 dB above its end.
        const double sm = 0.1 + 0.9 * std::pow(st.s.tracker.aS, static_cast<double>(i + 1));
        ASSERT_NEAR(st.level[i] / (st.s.tracker.bias * sm), 1.0, 1e-9) << "window " << i;
    }
    const size_t halfSecond = static_cast<size_t>(0.5 / st.s.hopT);
    EXPECT_LT(10.0 * std::log10(st.level[halfSecond] / (st.s.tracker.bias * 0.1)), 1.0);
}

TEST(Tracker, FollowsARiseOnlyAfterTheLowStretchesHaveLeft)
{
    Step st(0.1, 1.0, 2.5);
    const double low = st.s.tracker.bias * 0.1;
    for (size_t i = 0; i < st.level.size(); ++i)
    {
        // The old minima hold the floor down until the last stretch that contains them is dropped.
        // Between 1.5 s and 1.75 s neither the old nor the new level is demanded.
        const double t = static_cast<double>(i + 1) * st.s.hopT;
        if (t < 1.5)
        {
            ASSERT_LT(st.level[i], low * (1.0 + 1e-9)) << "at " << t << " s";
        }
        else if (t > 1.75 + st.s.hopT)
        {
            // Within 4 dB of the new level, from 10 dB below it.
            ASSERT_GT(st.level[i], 0.4 * st.s.tracker.bias) << "at " << t << " s";
        }
    }
}

} // namespace
} // namespace denoise
