/*
 * Holds naturalLogs against std::log: absolute error over a wide random range, relative error
 * close to one, and exact powers.
 */
#include "denoise/engine/VectorLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace denoise
{
namespace
{

// The unit is |b| times DBL_EPSILON, which is one to two spacings of doubles at b. DBL_MIN keeps
// the divisor above zero when b is 0.
double ulpsApart(double a, double b)
{
    return std::abs(a - b) / std::max(std::abs(b) * DBL_EPSILON, DBL_MIN);
}

TEST(VectorLog, AgreesWithTheLibraryAcrossTheTrackersRange)
{
    // The tracker's values run from its 1e-30 guard up to the largest power a clamped input gives.
    std::mt19937 rng(1u);
    std::uniform_real_distribution<double> exponent(-31.0, 5.0);
    std::vector<double> in(100000), out(in.size());
    for (auto& v : in)
        v = std::pow(10.0, exponent(rng));
    naturalLogs(in.data(), out.data(), static_cast<int>(in.size()));
    double worstAbs = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
        worstAbs = std::max(worstAbs, std::abs(out[i] - std::log(in[i])));
    EXPECT_LT(worstAbs, 1e-13);
}

TEST(VectorLog, IsRelativelyAccurateNearOne)
{
    // Absolute error says little here: the log of 1 + 1e-12 is about 1e-12, so an error of 1e-13
    // would already be a tenth of it.
    const double xs[] = { 1.0, 1.0 + 1e-12, 1.0 - 1e-12, 0.999, 1.001, M_SQRT2, M_SQRT1_2, 2.0, 0.5, 1.4142, 1.4143 };
    for (double x : xs)
    {
        double y = 0.0;
        naturalLogs(&x, &y, 1);
        if (x == 1.0)
            EXPECT_EQ(y, 0.0);
        else
            EXPECT_LT(ulpsApart(y, std::log(x)), 4.0) << x;
    }
}

TEST(VectorLog, PowersOfTwoAndTen)
{
    // Steps of 37 from -1000 go from -1 to 36, so e is never 0 and the expected log never
    // vanishes.
    for (int e = -1000; e <= 1000; e += 37)
    {
        const double x = std::ldexp(1.0, e);
        double y = 0.0;
        naturalLogs(&x, &y, 1);
        EXPECT_LT(ulpsApart(y, e * M_LN2), 2.0) << e;
    }
    const double x = 1e-30;
    double y = 0.0;
    naturalLogs(&x, &y, 1);
    EXPECT_LT(ulpsApart(y, std::log(1e-30)), 2.0);
}

} // namespace
} // namespace denoise
