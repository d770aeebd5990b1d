/*
 * Tests the path from a power spectrum to per-bin gains, and the LISTEN mix that follows in the
 * time domain. Settings become constants through gainConstants(), while updateSmoothingWidths()
 * and updateFloor() fill tables in the window set's gainRule. With those ready, targetGains()
 * compares psd with the noise reference and leaves targets in tmp, and smoothGains() moves gain
 * towards them across frequency and time. The set must be built first, since its bin spacing, hop
 * time and array sizes feed the other steps. State carries over between windows, so several tests
 * run many windows or write tmp directly to isolate one step.
 */
#include "denoise/engine/GainRule.h"
#include "denoise/engine/WindowSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace denoise
{
namespace
{

constexpr double HOP_T = 512.0 / 48000.0; // Balanced at 48 kHz

// The threshold is a power ratio, so 6 dB gives 10^0.6, about 3.98. The other constants are
// one-pole coefficients per hop of about 10.7 ms: beta is the share kept, about 0.90 at tau 0.1 s,
// while aAtt and aRel are the shares moved, about 0.97 at 3 ms and 0.085 at 120 ms.
TEST(GainConstants, FollowTheSettings)
{
    const GainConstants c = gainConstants(6.0f, 50.0f, 120.0f, HOP_T);
    EXPECT_DOUBLE_EQ(c.thr, std::pow(10.0, 0.6));
    EXPECT_NEAR(smoothTau(50.0f), 0.1, 1e-15);
    EXPECT_NEAR(c.beta, std::exp(-HOP_T / 0.1), 1e-15);
    EXPECT_TRUE(c.soft);
    EXPECT_NEAR(c.aAtt, 1.0 - std::exp(-HOP_T / 0.003), 1e-15);
    EXPECT_NEAR(c.aAtt, 0.9714, 1e-4);
    EXPECT_NEAR(c.aRel, 1.0 - std::exp(-HOP_T / 0.12), 1e-15);
}

// Three things must switch off together: the memory over time (beta), the blur of the targets
// (soft) and the power averaging over neighbouring bins (width 0).
TEST(GainConstants, SmoothingZeroLetsEveryWindowStandAlone)
{
    const GainConstants c = gainConstants(0.0f, 0.0f, 120.0f, HOP_T);
    EXPECT_EQ(c.beta, 0.0);
    EXPECT_FALSE(c.soft);
    WindowSet s;
    s.build(2048, 2048, 48000);
    updateSmoothingWidths(s.gainRule, 0.0f, s.binHz);
    for (int w : s.gainRule.wSm)
        ASSERT_EQ(w, 0);
}

TEST(GainConstants, ReleaseZeroClosesInOneWindow)
{
    EXPECT_EQ(gainConstants(0.0f, 50.0f, 0.0f, HOP_T).aRel, 1.0);
}

// A NaN setting must act like zero: a 0 dB threshold gives ratio 1, no smoothing gives beta 0, and
// no release gives aRel 1.
TEST(GainConstants, BadSettingsGiveFiniteConstants)
{
    const float nan = std::nanf("");
    const GainConstants c = gainConstants(nan, nan, nan, HOP_T);
    EXPECT_EQ(c.thr, 1.0);
    EXPECT_EQ(c.beta, 0.0);
    EXPECT_EQ(c.aRel, 1.0);
}

// The kept constants are always those gainConstants gives for the values of the block, whatever
// came before: a change of any one value (or of the window set's hop), a return to old values,
// signed zeros and values that are not numbers.
TEST(GainConstants, KeptOnesFollowEveryChange)
{
    const float nan = std::nanf("");
    struct Step
    {
        float threshold, smoothing, release;
        double hopT;
    };
    // clang-format off
    const Step steps[] = {
        { 0.0f, 50.0f, 120.0f, HOP_T },  { 0.0f, 50.0f, 120.0f, HOP_T },      { 6.0f, 50.0f, 120.0f, HOP_T },
        { 6.0f, 80.0f, 120.0f, HOP_T },  { 6.0f, 80.0f, 30.0f, HOP_T },       { 6.0f, 80.0f, 30.0f, 2 * HOP_T },
        { 0.0f, 50.0f, 120.0f, HOP_T },  { -0.0f, -0.0f, -0.0f, HOP_T },      { 0.0f, 0.0f, 0.0f, HOP_T },
        { nan, nan, nan, HOP_T },        { nan, nan, nan, HOP_T },            { 3.0f, nan, 50.0f, HOP_T },
        { 3.0f, 20.0f, 50.0f, HOP_T },
    };
    // clang-format on
    KeptGainConstants kept;
    // One kept object lives through the whole list, so each step is checked against what the
    // earlier ones left in it. Exact equality also rules out a NaN constant, which would not
    // compare equal even to itself.
    for (const Step& st : steps)
    {
        SCOPED_TRACE(::testing::Message() << st.threshold << " " << st.smoothing << " " << st.release << " " << st.hopT);
        const GainConstants& got = kept.update(st.threshold, st.smoothing, st.release, st.hopT);
        const GainConstants want = gainConstants(st.threshold, st.smoothing, st.release, st.hopT);
        EXPECT_EQ(got.thr, want.thr);
        EXPECT_EQ(got.beta, want.beta);
        EXPECT_EQ(got.soft, want.soft);
        EXPECT_EQ(got.aAtt, want.aAtt);
        EXPECT_EQ(got.aRel, want.aRel);
    }
}

// Bins are 23.4375 Hz apart here, so bin 0 gets int(0.853 + 0.5) = 1 and bin 1000 gets int(1.353 +
// 30) = 31. At bin 8192 of the large set the 3 percent term alone is about 245, so the cap of 64
// applies.
TEST(SmoothingWidths, FullSmoothingSpansTwentyHertzPlusThreePercentCappedAt64)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    updateSmoothingWidths(s.gainRule, 100.0f, s.binHz);
    for (int k : { 0, 1, 100, 1000, 1024 })
        EXPECT_EQ(s.gainRule.wSm[k], std::min(64, static_cast<int>(20.0 / s.binHz + 0.5 + 0.03 * k))) << k;
    EXPECT_EQ(s.gainRule.wSm[0], 1);
    EXPECT_EQ(s.gainRule.wSm[1000], 31);

    WindowSet big;
    big.build(16384, 4096, 192000);
    updateSmoothingWidths(big.gainRule, 100.0f, big.binHz);
    EXPECT_EQ(big.gainRule.wSm[big.half], 64);
}

TEST(SmoothingWidths, AreRebuiltOnlyWhenTheSettingChanges)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    updateSmoothingWidths(s.gainRule, 100.0f, s.binHz);
    // An impossible width serves as a marker: it survives a call with the same setting and
    // disappears once a new setting rebuilds the table.
    s.gainRule.wSm[500] = -7;
    updateSmoothingWidths(s.gainRule, 100.0f, s.binHz);
    EXPECT_EQ(s.gainRule.wSm[500], -7);
    updateSmoothingWidths(s.gainRule, 99.0f, s.binHz);
    EXPECT_NE(s.gainRule.wSm[500], -7);
}

// ---- Floor ----------------------------------------------------------------------------------

double binAt(const WindowSet& s, double hz)
{
    return hz / s.binHz;
}

// Tilt only scales the share of the reduction a bin receives, so with nothing to share the linear
// floor is exactly 1 at any tilt.
TEST(Floor, ReductionZeroIsUnityEverywhere)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    for (float tilt : { -100.0f, 0.0f, 100.0f })
    {
        updateFloor(s.gainRule, 0.0f, tilt);
        for (double f : s.gainRule.floor)
            ASSERT_EQ(f, 1.0);
    }
}

struct TiltCase
{
    float tilt;
    double hz;
    double cutDb; // with reduction 40
};

class FloorTilt : public ::testing::TestWithParam<TiltCase>
{};

TEST_P(FloorTilt, ShareOfTheReductionFollowsLogFrequency)
{
    const auto c = GetParam();
    WindowSet s;
    s.build(4096, 4096, 48000);
    updateFloor(s.gainRule, 40.0f, c.tilt);
    const int k = static_cast<int>(std::lround(binAt(s, c.hz)));
    // Bin 0 lies at 0 Hz, where the logarithm has no finite value. Raising it to 1 Hz still ends
    // at x = 0 after the clamp.
    const double hzOfBin = std::max(k * s.binHz, 1.0);
    // The bin's own frequency, which the rounding to a bin moved a little.
    const double x = std::clamp(std::log(hzOfBin / 20.0) / std::log(1000.0), 0.0, 1.0);
    const double t = c.tilt / 100.0;
    const double keep = t >= 0 ? 1.0 - t * x : 1.0 + t * (1.0 - x);
    EXPECT_NEAR(-20.0 * std::log10(s.gainRule.floor[k]), 40.0 * keep, 1e-9);
    EXPECT_NEAR(-20.0 * std::log10(s.gainRule.floor[k]), c.cutDb, 0.5) << c.hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Cases, FloorTilt,
                         ::testing::Values(TiltCase { 0.0f, 5.0, 40.0 }, TiltCase { 0.0f, 15000.0, 40.0 },
                                           TiltCase { 100.0f, 0.0, 40.0 }, TiltCase { 100.0f, 12.0, 40.0 },
                                           TiltCase { 100.0f, 632.5, 20.0 }, TiltCase { 100.0f, 20000.0, 0.0 },
                                           TiltCase { 100.0f, 23000.0, 0.0 }, TiltCase { -100.0f, 0.0, 0.0 },
                                           TiltCase { -100.0f, 12.0, 0.0 }, TiltCase { -100.0f, 632.5, 20.0 },
                                           TiltCase { -100.0f, 20000.0, 40.0 }, TiltCase { 50.0f, 20000.0, 20.0 }));

// With tilt 300 taken literally, the share 1 - 3x falls below zero towards the top, and a negative
// cut would be a boost.
TEST(Floor, TiltBeyondItsRangeNeverRaisesTheGainAboveOne)
{
    WindowSet s;
    s.build(2048, 2048, 48000);
    updateFloor(s.gainRule, 40.0f, 300.0f);
    for (double f : s.gainRule.floor)
        ASSERT_LE(f, 1.0);
}

// ---- Gain step and smoothing ------------------------------------------------------------------

struct Rule
{
    WindowSet s;
    std::vector<double> nz;
    // Building the set comes first, because the noise size, hop time and bin spacing are read from
    // it. Noise starts flat at 1e-6 and tilt stays 0; the caller fills psd.
    Rule(float reduction, float smoothing, float release = 120.0f, float threshold = 0.0f)
    {
        s.build(2048, 2048, 48000);
        nz.assign(s.stft.psd.size(), 1e-6);
        c = gainConstants(threshold, smoothing, release, s.hopT);
        updateSmoothingWidths(s.gainRule, smoothing, s.binHz);
        updateFloor(s.gainRule, reduction, 0.0f);
    }
    // Runs one full window and returns the sum of the smoothed gains. The order matters, since
    // smoothGains() reads the tmp values that targetGains() has just written.
    double window()
    {
        targetGains(s.gainRule, s.stft.psd.data(), nz.data(), c);
        return smoothGains(s.gainRule, c, c.soft);
    }
    GainConstants c;
};

TEST(GainStep, QuickPathOpensAStandingOutBinInItsFirstWindow)
{
    for (float smoothing : { 0.0f, 50.0f, 100.0f })
    {
        Rule r(40.0f, smoothing);
        // Let the estimate settle on plain noise first, so that prior is small.
        std::fill(r.s.stft.psd.begin(), r.s.stft.psd.end(), 1e-6);
        for (int i = 0; i < 50; ++i)
            r.window();
        // An instantaneous ratio of 100 over a wide stretch (so power smoothing keeps it).
        for (int k = 300; k <= 500; ++k)
            r.s.stft.psd[k] = 101.0 * r.nz[k];
        targetGains(r.s.gainRule, r.s.stft.psd.data(), r.nz.data(), r.c);
        // The ratio is 101, so the excess is 100 and the quick path gives 0.15 * (100 - 4) = 14.4,
        // hence a gain of 14.4 / 15.4, about 0.935. Bin 400 is far enough inside the raised
        // stretch that its averaging box sees no plain noise.
        EXPECT_GE(r.s.gainRule.tmp[400], 14.4 / 15.4 - 1e-12) << "smoothing " << smoothing;
    }
}

// The gain step as the rule states it, bin by bin, from a copy of the set's state.
std::vector<double> plainTargets(const WindowSet& s, const double* nz, const GainConstants& c, std::vector<double>& prior)
{
    const int h = s.half;
    std::vector<double> cs(static_cast<size_t>(h) + 2, 0.0), out(static_cast<size_t>(h) + 1);
    // Running sums with a leading zero: the power of bins lo to hi is cs[hi + 1] - cs[lo].
    for (int k = 0; k <= h; ++k)
        cs[k + 1] = cs[k] + s.stft.psd[k];
    for (int k = 0; k <= h; ++k)
    {
        const int w = s.gainRule.wSm[k];
        // At the ends the box is cut short and divided by the bins it really holds. At bin 0 with
        // width 1 it averages two bins, not three.
        const int lo = std::max(0, k - w), hi = std::min(h, k + w);
        const double ps = w > 0 ? (cs[hi + 1] - cs[lo]) / (hi - lo + 1) : s.stft.psd[k];
        // The tiny addend avoids a division by zero when there is no noise, and the cap keeps the
        // ratio finite and bounded.
        const double g = std::min(ps / (c.thr * nz[k] + 1e-30), 1e9);
        const double post = g > 1.0 ? g - 1.0 : 0.0;
        // The larger of the slow estimate and the quick path wins, so a strong onset need not wait
        // for beta. The lower bound of 0.001 keeps the estimate positive.
        const double xi = std::max(std::max(c.beta * prior[k] + (1.0 - c.beta) * post, 0.15 * (post - 4.0)), 0.001);
        const double gw = xi / (1.0 + xi);
        // The state for the next window uses the gain before the floor is applied, so the
        // reduction setting does not feed back into the estimate.
        prior[k] = std::min(1e6, gw * gw * g);
        out[k] = std::max(gw, s.gainRule.floor[k]);
    }
    return out;
}

// Every bin's smoothing box, at the ends of the spectrum and where the width steps, for all
// the sizes and smoothing settings: the step agrees with the plain rule.
TEST(GainStep, TargetsMatchThePlainRuleAcrossWidthsAndEnds)
{
    for (int n : { 1024, 2048, 16384 })
        for (float smoothing : { 0.0f, 3.0f, 50.0f, 100.0f })
        {
            WindowSet s;
            // The largest size runs at 192 kHz, where the widths reach their cap of 64 at high
            // smoothing.
            s.build(n, std::min(n, 4096), n > 4096 ? 192000.0 : 48000.0);
            const GainConstants c = gainConstants(2.0f, smoothing, 100.0f, s.hopT);
            updateSmoothingWidths(s.gainRule, smoothing, s.binHz);
            updateFloor(s.gainRule, 30.0f, 20.0f);
            std::mt19937 rng(static_cast<unsigned>(n) + static_cast<unsigned>(smoothing));
            std::exponential_distribution<double> e(1.0);
            std::vector<double> nz(s.stft.psd.size()), prior(s.stft.psd.size(), 0.0);
            double worst = 0.0;
            for (int i = 0; i < 20; ++i)
            {
                for (size_t k = 0; k < s.stft.psd.size(); ++k)
                {
                    // Every 97th bin is about 40 dB louder, so an error at a box edge that wrongly
                    // takes in or drops such a bin shows clearly.
                    s.stft.psd[k] = e(rng) * (k % 97 == 0 ? 1e-2 : 1e-6);
                    nz[k] = 1e-6;
                }
                // prior is the plain rule's own state and persists over the 20 windows, so a drift
                // in the state kept by targetGains() would show up too.
                const auto want = plainTargets(s, nz.data(), c, prior);
                targetGains(s.gainRule, s.stft.psd.data(), nz.data(), c);
                for (int k = 0; k <= s.half; ++k)
                    worst = std::max(worst, std::abs(s.gainRule.tmp[k] / want[k] - 1.0));
            }
            EXPECT_LT(worst, 1e-9) << "N " << n << " smoothing " << smoothing;
        }
}

// With zero noise the ratio hits its cap of 1e9, so the gain comes within about 1e-8 of 1 instead
// of turning into a NaN.
TEST(GainStep, NoNoiseReferenceLetsTheSoundPass)
{
    Rule r(40.0f, 50.0f);
    std::fill(r.nz.begin(), r.nz.end(), 0.0);
    std::fill(r.s.stft.psd.begin(), r.s.stft.psd.end(), 1e-3);
    targetGains(r.s.gainRule, r.s.stft.psd.data(), r.nz.data(), r.c);
    for (double g : r.s.gainRule.tmp)
        ASSERT_GT(g, 0.999999);
}

// Power and noise vary independently over 14 decades, with a high threshold and an instant
// release, to push gains to both extremes. The bound 0.01 is -40 dB as an amplitude, and must hold
// for the targets and the smoothed gains alike.
TEST(GainStep, Reduction40NeverCutsABinByMoreThan40dB)
{
    Rule r(40.0f, 50.0f, 0.0f, 18.0f);
    std::mt19937 rng(6u);
    std::uniform_real_distribution<double> decades(-12.0, 2.0);
    for (int i = 0; i < 200; ++i)
    {
        for (size_t k = 0; k < r.s.stft.psd.size(); ++k)
        {
            r.s.stft.psd[k] = std::pow(10.0, decades(rng));
            r.nz[k] = std::pow(10.0, decades(rng));
        }
        r.window();
        for (size_t k = 0; k < r.s.gainRule.gain.size(); ++k)
        {
            ASSERT_GE(r.s.gainRule.tmp[k], 0.01 * (1 - 1e-12));
            ASSERT_GE(r.s.gainRule.gain[k], 0.01 * (1 - 1e-12));
            ASSERT_LE(r.s.gainRule.gain[k], 1.0 + 1e-12);
        }
    }
}

// Targets are written straight into tmp to test the time step alone. Closing lands on 0.01 in one
// call; opening then covers aAtt of the remaining 0.99, reaching about 0.972.
TEST(Smoothing, ReleaseZeroClosesAtOnceAndOpeningMovesTheAttackShare)
{
    Rule r(40.0f, 0.0f, 0.0f);
    std::fill(r.s.gainRule.tmp.begin(), r.s.gainRule.tmp.end(), 0.01);
    smoothGains(r.s.gainRule, r.c, false);
    EXPECT_NEAR(r.s.gainRule.gain[100], 0.01, 1e-15);
    std::fill(r.s.gainRule.tmp.begin(), r.s.gainRule.tmp.end(), 1.0);
    smoothGains(r.s.gainRule, r.c, false);
    EXPECT_NEAR(r.s.gainRule.gain[100], 0.01 + 0.99 * r.c.aAtt, 1e-12);
}

TEST(Smoothing, AcrossFrequencyIsAQuarterHalfQuarterKernelOfTheTargets)
{
    Rule r(40.0f, 50.0f, 0.0f);
    // Full attack and release shares remove the memory over time, so gain shows the frequency
    // kernel by itself.
    r.c.aAtt = r.c.aRel = 1.0;
    std::fill(r.s.gainRule.tmp.begin(), r.s.gainRule.tmp.end(), 0.0);
    r.s.gainRule.tmp[10] = 1.0;
    r.s.gainRule.tmp[r.s.half] = 1.0;
    const double sum = smoothGains(r.s.gainRule, r.c, true);
    EXPECT_DOUBLE_EQ(r.s.gainRule.gain[9], 0.25);
    EXPECT_DOUBLE_EQ(r.s.gainRule.gain[10], 0.5);
    EXPECT_DOUBLE_EQ(r.s.gainRule.gain[11], 0.25);
    EXPECT_DOUBLE_EQ(r.s.gainRule.gain[12], 0.0);
    // The top bin is its own upper neighbour.
    EXPECT_DOUBLE_EQ(r.s.gainRule.gain[r.s.half], 0.75);
    // The returned sum has three parts: 1.0 from the spread peak at bin 10, 0.25 in the bin below
    // the top, and 0.75 in the top bin.
    EXPECT_DOUBLE_EQ(sum, 1.0 + 0.25 + 0.75);
}

// ---- LISTEN ---------------------------------------------------------------------------------

TEST(ListenStep, GlidesOver20msAndPlaysTheRemovedPart)
{
    const int n = 960; // 20 ms at 48 kHz
    std::vector<double> L(n, 0.25), R(n, -0.5), dryL(n, 1.0), dryR(n, 1.0);
    // 960 samples are one time constant, so the mix reaches 1 - 1/e, about 0.632. The output is
    // wet + mix * (dry - 2 * wet), which on the left gives 0.25 + 0.632 * 0.5, about 0.566.
    const double lis = listen(0.0, true, L.data(), R.data(), dryL.data(), dryR.data(), n, 48000);
    EXPECT_NEAR(lis, 1.0 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(L[n - 1], 0.25 + lis * (1.0 - 0.5), 1e-12);
    EXPECT_NEAR(R[n - 1], -0.5 + lis * (1.0 + 1.0), 1e-12);

    // At full mix the output is the input less the processed signal.
    std::vector<double> l2(4, 0.25), r2(4, -0.5);
    EXPECT_EQ(listen(1.0, true, l2.data(), r2.data(), dryL.data(), dryR.data(), 4, 48000), 1.0);
    EXPECT_DOUBLE_EQ(l2[3], 0.75);
    EXPECT_DOUBLE_EQ(r2[3], 1.5);
}

TEST(ListenStep, SnapsToItsTargetAndLeavesTheSignalAloneWhenOff)
{
    std::vector<double> L(128, 0.3), R(128, 0.3), dry(128, 1.0);
    // The glide alone would still leave a gap of about 4e-6 after 128 samples, so an exact 1.0
    // proves the snap.
    EXPECT_EQ(listen(0.999995, true, L.data(), R.data(), dry.data(), dry.data(), 128, 48000), 1.0);
    std::vector<double> l2(128, 0.3), r2(128, 0.3);
    EXPECT_EQ(listen(0.0, false, l2.data(), r2.data(), dry.data(), dry.data(), 128, 48000), 0.0);
    EXPECT_EQ(l2[127], 0.3);
    // A mix that is not a number must recover to the target instead of staying NaN in the state
    // handed to the next block.
    EXPECT_EQ(listen(std::nan(""), false, l2.data(), r2.data(), dry.data(), dry.data(), 128, 48000), 0.0);
}

} // namespace
} // namespace denoise
