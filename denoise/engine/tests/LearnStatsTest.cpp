/*
 * Feeds made-up power spectra window by window to the LEARN statistics and checks the profile and
 * the verdict they give. Each test makes a LearnSet, takes a LearnStats over it, calls begin() and
 * then hear() per window; the counters and sums land in the set itself, so the tests read them
 * there. Windows gather in short stretches that are joined as a passage grows. The mean is taken
 * per bin over the stretches that read no more than four times the middle one.
 */
#include "denoise/engine/LearnStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace denoise
{

namespace
{

// The LEARN fields of a window set, as the engine's set holds them.
struct LearnSet
{
    // half is declared ahead of the vectors because members are built in that order and acc takes
    // its size from it. seg has room for SEG_MAX stretches of half + 1 bins, srt for one value per
    // stretch.
    explicit LearnSet(int n)
        : half(n / 2),
          acc(static_cast<size_t>(half + 1)),
          sacc(acc.size()),
          seg(LearnStats::SEG_MAX * acc.size()),
          srt(LearnStats::SEG_MAX)
    {
    }

    int nb() const { return half + 1; }

    int half;
    std::vector<double> acc, sacc, seg, srt;
    int sn = 0, sLen = 0, ns = 0, cnt = 0;
};

constexpr double HOP_T = 512.0 / 48000.0; // Balanced at 48 kHz

// Steady noise: a fixed spectrum with a slow wobble from window to window.
std::vector<double> steadyWindow(int nb, int w)
{
    std::vector<double> psd(static_cast<size_t>(nb));
    // The fixed part runs from 1e-6 to 2.2e-6 and the wobble from 0.7 to 1.3 times that. Within a
    // bin no stretch can read more than 1.3 / 0.7, about 1.86 times another, so the limit of four
    // times the middle drops nothing.
    for (int k = 0; k < nb; ++k)
        psd[static_cast<size_t>(k)] = (1e-6 + 1e-7 * (k % 13)) * (1.0 + 0.3 * std::sin(0.37 * w + 0.01 * k));
    return psd;
}

std::vector<double> means(LearnSet& set)
{
    // The powers fed in are positive, so a bin that meanInto() left unwritten would show up as -1.
    std::vector<double> m(static_cast<size_t>(set.nb()), -1.0);
    LearnStats::of(set).meanInto(m.data());
    return m;
}

} // namespace

TEST(LearnStats, BeginClearsTheSumsAndStartsShortStretches)
{
    LearnSet set(64);
    auto stats = LearnStats::of(set);
    stats.begin();
    for (int w = 0; w < 9; ++w)
        stats.hear(steadyWindow(set.nb(), w).data());
    // Nine windows close two stretches of four and leave one window in the open third.
    EXPECT_EQ(set.cnt, 9);
    EXPECT_EQ(set.ns, 2);
    EXPECT_EQ(set.sn, 1);

    stats.begin();
    EXPECT_EQ(set.cnt, 0);
    EXPECT_EQ(set.ns, 0);
    EXPECT_EQ(set.sn, 0);
    EXPECT_EQ(set.sLen, LearnStats::SEG0);
    for (int k = 0; k < set.nb(); ++k)
    {
        EXPECT_EQ(set.acc[static_cast<size_t>(k)], 0.0);
        EXPECT_EQ(set.sacc[static_cast<size_t>(k)], 0.0);
    }
}

TEST(LearnStats, OutcomeDependsOnTheWindowsHeard)
{
    // 0.5 s is 46.875 windows of 512 samples at 48 kHz; one window step of slack makes 46 enough.
    struct Case
    {
        int windows;
        LearnOutcome kind;
    };
    // Three windows close no stretch, so there is nothing to learn from; the fourth closes the
    // first. At 45 windows, 0.480 s plus one step of 0.0107 s is 0.491 s, still under 0.5 s; at 46
    // it is 0.501 s.
    const Case cases[] = {
        { 0, LearnOutcome::empty },
        { 3, LearnOutcome::empty },
        { 4, LearnOutcome::tooShort },
        { 28, LearnOutcome::tooShort },
        { 45, LearnOutcome::tooShort },
        { 46, LearnOutcome::learned },
        { 200, LearnOutcome::learned },
    };
    for (const auto& c : cases)
    {
        LearnSet set(2048);
        auto stats = LearnStats::of(set);
        stats.begin();
        for (int w = 0; w < c.windows; ++w)
            stats.hear(steadyWindow(set.nb(), w).data());
        EXPECT_EQ(stats.outcome(HOP_T), c.kind) << c.windows;
        EXPECT_DOUBLE_EQ(stats.seconds(HOP_T), c.windows * HOP_T);
    }
}

TEST(LearnStats, ShortPassageOfAThirdOfASecond)
{
    LearnSet set(2048);
    auto stats = LearnStats::of(set);
    stats.begin();
    const int windows = static_cast<int>(0.3 / HOP_T); // 28
    for (int w = 0; w < windows; ++w)
        stats.hear(steadyWindow(set.nb(), w).data());
    EXPECT_EQ(stats.outcome(HOP_T), LearnOutcome::tooShort);
    EXPECT_NEAR(stats.seconds(HOP_T), 0.3, HOP_T);
}

TEST(LearnStats, SteadyNoiseLearnsItsMean)
{
    LearnSet set(256);
    auto stats = LearnStats::of(set);
    stats.begin();
    std::vector<double> sum(static_cast<size_t>(set.nb()), 0.0);
    const int windows = 40; // 10 stretches of 4
    for (int w = 0; w < windows; ++w)
    {
        const auto psd = steadyWindow(set.nb(), w);
        stats.hear(psd.data());
        for (int k = 0; k < set.nb(); ++k)
            sum[static_cast<size_t>(k)] += psd[static_cast<size_t>(k)];
    }
    const auto m = means(set);
    // No stretch is left open and none is dropped, so the mean of the ten stretch means equals the
    // plain mean of the windows.
    for (int k = 0; k < set.nb(); ++k)
        EXPECT_NEAR(m[static_cast<size_t>(k)], sum[static_cast<size_t>(k)] / windows, 1e-18) << k;
}

TEST(LearnStats, LongPassagesJoinStretchesAndStillAverageTheWhole)
{
    // 256 windows: the stretches are joined at 128 and at 256 windows, leaving 16 of 16.
    LearnSet set(256);
    auto stats = LearnStats::of(set);
    stats.begin();
    std::vector<double> sum(static_cast<size_t>(set.nb()), 0.0);
    for (int w = 0; w < 256; ++w)
    {
        const auto psd = steadyWindow(set.nb(), w);
        stats.hear(psd.data());
        for (int k = 0; k < set.nb(); ++k)
            sum[static_cast<size_t>(k)] += psd[static_cast<size_t>(k)];
        // Joining happens in the same hear() that closes the last stretch there is room for: at
        // 128 windows 32 stretches of 4 become 16 of 8, at 256 windows 32 of 8 become 16 of 16.
        EXPECT_LT(set.ns, LearnStats::SEG_MAX);
    }
    EXPECT_EQ(set.ns, 16);
    EXPECT_EQ(set.sLen, 4 * LearnStats::SEG0);
    EXPECT_EQ(set.cnt, 256);

    const auto m = means(set);
    for (int k = 0; k < set.nb(); ++k)
        EXPECT_NEAR(m[static_cast<size_t>(k)] / (sum[static_cast<size_t>(k)] / 256), 1.0, 1e-12) << k;
}

TEST(LearnStats, OpenStretchCountsOnlyWhenAtLeastHalfFull)
{
    // Four windows of 1 close the first stretch; the windows after it read 2.
    struct Case
    {
        int extra;
        double mean;
    };
    // A stretch that is half full weighs as much as a full one: with three extra windows the
    // result is (1 + 2) / 2 = 1.5, where a plain mean of the seven windows would give 10 / 7,
    // about 1.43.
    const Case cases[] = {
        { 1, 1.0 }, // one window left open: dropped
        { 2, 1.5 }, // two of four: a stretch of its own, two stretches reading 1 and 2
        { 3, 1.5 },
    };
    for (const auto& c : cases)
    {
        LearnSet set(16);
        auto stats = LearnStats::of(set);
        stats.begin();
        const std::vector<double> one(static_cast<size_t>(set.nb()), 1.0), two(one.size(), 2.0);
        for (int w = 0; w < 4; ++w)
            stats.hear(one.data());
        for (int w = 0; w < c.extra; ++w)
            stats.hear(two.data());
        const auto m = means(set);
        for (double v : m)
            EXPECT_DOUBLE_EQ(v, c.mean) << c.extra;
    }
}

TEST(LearnStats, AClickIsLeftOutOfTheFrequenciesItCovers)
{
    LearnSet set(512);
    auto stats = LearnStats::of(set);
    stats.begin();
    const int clickFrom = 60, clickTo = 90;
    std::vector<double> plain(static_cast<size_t>(set.nb()), 0.0);
    for (int w = 0; w < 200; ++w) // a little over 2 s at 48 kHz with windows of 512
    {
        auto psd = steadyWindow(set.nb(), w);
        // After the joining at 128 windows the click sits in one stretch of eight among the final
        // 25. It lifts that reading hundreds of times above the middle, so the stretch is left
        // out, but just in the bins the click covers.
        if (w == 77)
            for (int k = clickFrom; k <= clickTo; ++k)
                psd[static_cast<size_t>(k)] *= 5000.0;
        stats.hear(psd.data());
        for (int k = 0; k < set.nb(); ++k)
            plain[static_cast<size_t>(k)] += psd[static_cast<size_t>(k)] / 200.0;
    }
    const auto m = means(set);
    for (int k = 0; k < set.nb(); ++k)
    {
        const double steady = 1e-6 + 1e-7 * (k % 13);
        EXPECT_NEAR(m[static_cast<size_t>(k)] / steady, 1.0, 0.1) << k;
        if (k >= clickFrom && k <= clickTo)
        {
            // One window at 5000 times the power adds 5000 / 200 = 25 times the steady level to
            // the plain mean, and still at least 18 times with the wobble at window 77.
            EXPECT_GT(plain[static_cast<size_t>(k)] / steady, 10.0) << "the plain mean would hold the click";
        }
    }
}

TEST(LearnStats, MiddleOfAnEvenCountIsTheMeanOfTheTwoMiddleReadings)
{
    // Two stretches reading 1 and 5: the middle is 3, the limit 12, both count.
    // Two stretches reading 1 and 13: the middle is 7, the limit 28, both count.
    // Three stretches reading 1, 1 and 5: the middle is 1, the limit 4, the 5 is left out.
    struct Case
    {
        std::vector<double> stretches;
        double mean;
    };
    const Case cases[] = {
        { { 1.0, 5.0 }, 3.0 },
        { { 13.0, 1.0 }, 7.0 },
        { { 5.0, 1.0, 1.0 }, 1.0 },
        { { 1.0, 2.0, 4.0, 100.0 }, 7.0 / 3.0 }, // middle 3, limit 12
    };
    for (const auto& c : cases)
    {
        LearnSet set(8);
        auto stats = LearnStats::of(set);
        stats.begin();
        for (double v : c.stretches)
        {
            // SEG0 equal windows fill exactly one stretch, so each value becomes one reading and
            // no stretch stays open.
            const std::vector<double> psd(static_cast<size_t>(set.nb()), v);
            for (int w = 0; w < LearnStats::SEG0; ++w)
                stats.hear(psd.data());
        }
        const auto m = means(set);
        EXPECT_DOUBLE_EQ(m[0], c.mean);
        EXPECT_DOUBLE_EQ(m.back(), c.mean);
    }
}

} // namespace denoise
