#include "denoise/engine/ShortTimeTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace denoise
{

namespace
{

// A rule that passes every window with one gain for all bins, or drops them, and counts.
struct FixedRule final : SpectralRule
{
    explicit FixedRule(int bins, double g) : gainsOut(static_cast<size_t>(bins), g) {}

    void silentWindow() noexcept override { ++silent; }
    const double* gains(const double* psd, const WindowPower& power) noexcept override
    {
        ++windows;
        double sum = 0.0;
        for (size_t k = 0; k < gainsOut.size(); ++k)
            sum += psd[k];
        totalMatches = totalMatches && sum == power.exact();
        // Whether the total lies above a level is what the sum in bin order says, however near.
        for (const double level : { 0.0, sum, std::nextafter(sum, 0.0), std::nextafter(sum, HUGE_VAL),
                                    sum * (1.0 - 1e-12), sum * (1.0 + 1e-12), sum * (1.0 - 1e-8),
                                    sum * (1.0 + 1e-8), sum / 2.0, sum * 2.0, -sum })
            totalMatches = totalMatches && power.above(level) == (sum > level);
        return drop ? nullptr : gainsOut.data();
    }

    std::vector<double> gainsOut;
    bool drop = false;
    int silent = 0, windows = 0;
    bool totalMatches = true;
};

struct Pair
{
    std::vector<double> L, R;
};

Pair through(ShortTimeTransform& t, FixedRule& rule, const Pair& in, int block)
{
    Pair out = in;
    for (size_t off = 0; off < in.L.size(); off += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min(static_cast<size_t>(block), in.L.size() - off));
        t.process(out.L.data() + off, out.R.data() + off, n, rule);
    }
    return out;
}

Pair noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 0.1);
    Pair r { std::vector<double>(n), std::vector<double>(n) };
    for (size_t i = 0; i < n; ++i)
    {
        r.L[i] = g(rng);
        r.R[i] = g(rng);
    }
    return r;
}

} // namespace

// Gains of one give every sample back N samples later (up to rounding), left and right kept apart,
// whatever the block size; a gain of one half halves it; the window count follows the hop. The
// larger sizes are joined transforms that the windowing and overlap-add read in groups.
TEST(ShortTimeTransform, GivesTheInputBackOneWindowLaterScaledByTheGain)
{
    for (const int N : { 1024, 4096, 8192, 16384 })
    {
        SCOPED_TRACE(N);
        const Pair in = noise(8 * static_cast<size_t>(N), 3);
        for (const double g : { 1.0, 0.5 })
            for (const int block : { 1, 100, 128, 4096 })
            {
                ShortTimeTransform t;
                t.build(N);
                FixedRule rule(N / 2 + 1, g);
                const Pair out = through(t, rule, in, block);
                for (size_t i = 0; i < static_cast<size_t>(N); ++i)
                    ASSERT_NEAR(out.L[i], 0.0, 1e-12) << i;
                for (size_t i = static_cast<size_t>(N); i < in.L.size(); ++i)
                {
                    ASSERT_NEAR(out.L[i], g * in.L[i - N], 1e-12) << "block " << block << " sample " << i;
                    ASSERT_NEAR(out.R[i], g * in.R[i - N], 1e-12) << "block " << block << " sample " << i;
                }
                EXPECT_EQ(rule.windows, static_cast<int>(in.L.size()) / (N / 4));
                EXPECT_EQ(rule.silent, 0);
                EXPECT_TRUE(rule.totalMatches);
            }
    }
}

// An all-zero ring is not transformed: the rule hears of it as silent and the output stays 0.
TEST(ShortTimeTransform, SilenceSkipsTheTransform)
{
    ShortTimeTransform t;
    t.build(1024);
    FixedRule rule(513, 1.0);
    Pair in { std::vector<double>(4096, 0.0), std::vector<double>(4096, 0.0) };
    const Pair out = through(t, rule, in, 256);
    EXPECT_EQ(rule.windows, 0);
    EXPECT_EQ(rule.silent, 16);
    for (double v : out.L)
        ASSERT_EQ(v, 0.0);
}

// A dropped window adds nothing: with every window dropped the output is silent.
TEST(ShortTimeTransform, ADroppedWindowAddsNothing)
{
    ShortTimeTransform t;
    t.build(1024);
    FixedRule rule(513, 1.0);
    rule.drop = true;
    const Pair out = through(t, rule, noise(4096, 5), 64);
    EXPECT_GT(rule.windows, 0);
    for (size_t i = 0; i < out.L.size(); ++i)
    {
        ASSERT_EQ(out.L[i], 0.0) << i;
        ASSERT_EQ(out.R[i], 0.0) << i;
    }
}

} // namespace denoise
