/*
 * Checks running sums against plain loops, both within a tolerance and to the last bit.
 * prefixSums() takes the last index, n - 1, and writes cs[0] = 0 itself, while continueSums()
 * takes the count and goes on from the value already in cs[0]. Both leave the sum of the first k
 * values in cs[k], so n values need n + 1 places.
 */
#include "denoise/engine/PrefixSums.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace denoise
{
namespace
{

TEST(PrefixSums, MatchOneRunningSumForEveryLength)
{
    std::mt19937 rng(2u);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int n : { 1, 2, 5, 31, 32, 33, 35, 513, 1025, 2049, 8193 })
    {
        // The -99 fill shows a sum that was not written, cs[0] included.
        std::vector<double> v(static_cast<size_t>(n)), cs(static_cast<size_t>(n) + 1, -99.0);
        for (auto& x : v)
            x = u(rng);
        prefixSums(cs.data(), v.data(), n - 1);
        double run = 0.0;
        EXPECT_EQ(cs[0], 0.0);
        for (int k = 0; k < n; ++k)
        {
            run += v[static_cast<size_t>(k)];
            // Rounding errors add up along the sums, so the tolerance grows with k.
            ASSERT_NEAR(cs[static_cast<size_t>(k) + 1], run, 1e-12 * (k + 1)) << "n " << n << " k " << k;
        }
    }
}

TEST(PrefixSums, ContinueFromTheValueAlreadyThereForEveryLength)
{
    std::mt19937 rng(3u);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int n : { 1, 3, 31, 32, 33, 35, 100, 1025, 4097 })
    {
        // One place beyond the n + 1 sums keeps its -99, to show a write past the end.
        std::vector<double> v(static_cast<size_t>(n)), cs(static_cast<size_t>(n) + 2, -99.0);
        for (auto& x : v)
            x = u(rng);
        cs[0] = 17.25;
        continueSums(cs.data(), v.data(), n);
        double run = 17.25;
        EXPECT_EQ(cs[0], 17.25);
        for (int k = 0; k < n; ++k)
        {
            run += v[static_cast<size_t>(k)];
            ASSERT_NEAR(cs[static_cast<size_t>(k) + 1], run, 1e-12 * (k + 20)) << "n " << n << " k " << k;
        }
        EXPECT_EQ(cs[static_cast<size_t>(n) + 1], -99.0) << "n " << n << ": written past the end";
    }
}

// The sums are those of four running sums over the quarters, each later quarter joined on where
// the one before ended, to the last bit (the output's digest rests on it), whatever the length
// and however the quarters fall against the four-at-a-time steps.
TEST(PrefixSums, RoundExactlyAsFourJoinedQuarters)
{
    std::mt19937 rng(4u);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int n : { 32, 35, 47, 64, 100, 1025, 1027, 2049, 2050, 4097, 8193 })
    {
        std::vector<double> v(static_cast<size_t>(n)), cs(static_cast<size_t>(n) + 1), want(cs.size());
        for (auto& x : v)
            x = u(rng);
        cs[0] = want[0] = 0.5;
        continueSums(cs.data(), v.data(), n);
        // The division drops the remainder and the last quarter takes it: 35 values split into 8,
        // 8, 8 and 11.
        const int q = n / 4;
        for (int part = 0; part < 4; ++part)
        {
            const int from = part * q, to = part == 3 ? n : from + q;
            double run = part == 0 ? want[0] : 0.0;
            for (int k = from; k < to; ++k)
                want[static_cast<size_t>(k) + 1] = run += v[static_cast<size_t>(k)];
        }
        // The quarters must be joined in order, because each offset is the end of a quarter that
        // has already been raised itself. For 35 values want[8] goes onto places 9 to 16, and only
        // then is want[16] right for places 17 to 24.
        for (int part = 1; part < 4; ++part)
        {
            const double off = want[static_cast<size_t>(part * q)];
            for (int k = part * q + 1; k <= (part == 3 ? n : (part + 1) * q); ++k)
                want[static_cast<size_t>(k)] += off;
        }
        EXPECT_EQ(cs, want) << "n " << n;
    }
}

TEST(PrefixSums, ExactOnIntegers)
{
    // Whole numbers this small are exact in a double, so the sums can be compared without a
    // tolerance, however they are grouped.
    std::vector<double> v(1025, 1.0), cs(1026);
    prefixSums(cs.data(), v.data(), 1024);
    for (int k = 0; k <= 1025; ++k)
        ASSERT_EQ(cs[static_cast<size_t>(k)], k);
}

} // namespace
} // namespace denoise
