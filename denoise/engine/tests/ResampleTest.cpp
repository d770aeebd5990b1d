#include "denoise/engine/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace denoise
{
namespace
{

std::vector<double> ramp(int n)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = i;
    return v;
}

TEST(Resample, StepOneCopiesAndSmallerStepsInterpolate)
{
    const auto src = ramp(5);
    std::vector<double> dst(5);
    resample(src.data(), 5, dst.data(), 5, 1.0);
    EXPECT_EQ(dst, src);

    std::vector<double> fine(9);
    resample(src.data(), 5, fine.data(), 9, 0.5);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(fine[static_cast<size_t>(i)], 0.5 * i);
}

TEST(Resample, LargerStepsAverageEvenlySpacedReads)
{
    const std::vector<double> src = { 0, 10, 0, 10, 0, 10, 0, 10, 0 };
    std::vector<double> dst(4);
    // Step 2: two reads at i*2 - 0.5 and i*2 + 0.5, each halfway between a 0 and a 10.
    resample(src.data(), 9, dst.data(), 4, 2.0);
    EXPECT_DOUBLE_EQ(dst[1], 5.0);
    EXPECT_DOUBLE_EQ(dst[2], 5.0);
    // The first read of point 0 lies before the start and takes the first value.
    EXPECT_DOUBLE_EQ(dst[0], (0.0 + 5.0) / 2);

    // Step 2.5 takes three reads.
    const auto r = ramp(20);
    std::vector<double> d3(4);
    resample(r.data(), 20, d3.data(), 4, 2.5);
    EXPECT_DOUBLE_EQ(d3[2], 5.0); // reads at 5 - 5/6, 5, 5 + 5/6 on a ramp
}

TEST(Resample, ReadsPastTheEndTakeTheLastValue)
{
    const auto src = ramp(2049);
    std::vector<double> dst(4097);
    // A 48 kHz profile on the bins of 4096 points at 96 kHz: every bin above 24 kHz reads the top.
    resample(src.data(), 2049, dst.data(), 2049, 2.0);
    EXPECT_DOUBLE_EQ(dst[1024], 2047.75); // reads at 2047.5 and (past the end) 2048
    EXPECT_DOUBLE_EQ(dst[1025], 2048.0);
    EXPECT_DOUBLE_EQ(dst[1500], 2048.0);
    EXPECT_DOUBLE_EQ(dst[2048], 2048.0);
    EXPECT_DOUBLE_EQ(dst[100], 200.0);
}

TEST(Resample, BadStepsStayInsideTheSource)
{
    const auto src = ramp(8);
    std::vector<double> dst(3, -1.0);
    resample(src.data(), 8, dst.data(), 3, std::nan(""));
    for (double v : dst)
        EXPECT_EQ(v, 0.0);
    resample(src.data(), 8, dst.data(), 3, 1e300);
    for (double v : dst)
        EXPECT_TRUE(v >= 0.0 && v <= 7.0);
}

} // namespace
} // namespace denoise
