/*
 * Checks the band table that BandMap builds for a window size and sample rate against formulas
 * worked out here independently. Map runs the build and holds its three output arrays, and shapeOf
 * turns the markers in two of them into one of three kinds of band. The tests then judge bands by
 * kind: where they lie, which bins they read and where the spectrum ends for them.
 */
#include "denoise/engine/BandMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace denoise
{

namespace
{

struct Map
{
    Map(int size, double rate) : n(size), fs(rate)
    {
        // The vectors' default initialisers run before this body, so all three already hold BANDS
        // elements when build writes through the bare pointers.
        BandMap::build(n, fs, bLo.data(), bHi.data(), bFr.data());
    }

    int n;
    double fs;
    std::vector<int> bLo = std::vector<int>(BandMap::BANDS), bHi = std::vector<int>(BandMap::BANDS);
    std::vector<double> bFr = std::vector<double>(BandMap::BANDS);
};

enum class Shape
{
    outOfRange,
    interpolated,
    ranged
};

Shape shapeOf(const Map& m, int b)
{
    // bLo decides first, because an out-of-range band carries that marker in bHi too and must not
    // be read as ranged.
    if (m.bLo[static_cast<size_t>(b)] == BandMap::OUT_OF_RANGE)
        return Shape::outOfRange;
    return m.bHi[static_cast<size_t>(b)] == BandMap::INTERPOLATED ? Shape::interpolated : Shape::ranged;
}

} // namespace

TEST(BandMap, BandsRunLogarithmicallyFromTwentyHertzToTwentyKilohertz)
{
    EXPECT_DOUBLE_EQ(BandMap::centreHz(0), 20.0);
    EXPECT_NEAR(BandMap::centreHz(95), 20000.0, 1e-9);
    for (int b = 1; b < BandMap::BANDS; ++b)
        EXPECT_NEAR(BandMap::centreHz(b) / BandMap::centreHz(b - 1), std::pow(1000.0, 1.0 / 95.0), 1e-12);
}

TEST(BandMap, LowBandsInterpolateAndHighBandsAverageAtBalanced48k)
{
    const Map m(2048, 48000.0);
    const double binHz = 48000.0 / 2048;
    // Half a band step: xc / r and xc * r are the band's edges, and r - 1 / r = 0.0727 is its
    // width relative to the centre.
    const double r = std::pow(1000.0, 1.0 / 190.0);
    EXPECT_EQ(shapeOf(m, 0), Shape::interpolated);
    EXPECT_EQ(shapeOf(m, 95), Shape::ranged);

    bool seenRanged = false;
    for (int b = 0; b < BandMap::BANDS; ++b)
    {
        const auto i = static_cast<size_t>(b);
        const double xc = BandMap::centreHz(b) / binHz;
        const Shape s = shapeOf(m, b);
        ASSERT_NE(s, Shape::outOfRange) << b;
        if (s == Shape::interpolated)
        {
            EXPECT_FALSE(seenRanged) << "a band narrower than 1.5 bins above a wider one: " << b;
            EXPECT_LT(xc * (r - 1.0 / r), 1.5);
            EXPECT_EQ(m.bLo[i], static_cast<int>(std::floor(xc)));
            EXPECT_NEAR(m.bFr[i], xc - std::floor(xc), 1e-12);
            // bFr is a position between bLo and the bin above it, so that upper bin must exist
            // too.
            EXPECT_LE(m.bLo[i] + 1, 1024);
        }
        else
        {
            seenRanged = true;
            EXPECT_EQ(m.bLo[i], static_cast<int>(std::ceil(xc / r)));
            EXPECT_EQ(m.bHi[i], static_cast<int>(std::floor(xc * r)));
            EXPECT_LE(m.bLo[i], m.bHi[i]);
            EXPECT_LE(m.bHi[i], 1024);
        }
    }
    // A band is 7.3 % wide, so 1.5 bins of 23.4 Hz are reached at about 480 Hz.
    EXPECT_EQ(shapeOf(m, 43), Shape::interpolated);
    // Band 43 is centred at 456 Hz, or 19.45 bins, and is 1.41 bins wide; band 44 at 490 Hz, or
    // 20.92 bins, is 1.52 wide and passes the limit of 1.5.
    EXPECT_EQ(shapeOf(m, 44), Shape::ranged);
}

TEST(BandMap, BandsAboveHalfTheSampleRateAreOutOfRange)
{
    struct Case
    {
        int n;
        double fs;
        int inRange;
    };
    const Case cases[] = {
        { 2048, 48000.0, 96 },
        { 2048, 44100.0, 96 },
        { 1024, 44100.0, 96 },
        { 2048, 32000.0, 92 }, // 16.08 kHz and above are gone
        { 1024, 22050.0, 87 },
        { 4096, 96000.0, 96 },
        { 16384, 192000.0, 96 },
    };
    for (const auto& c : cases)
    {
        const Map m(c.n, c.fs);
        int inRange = 0;
        for (int b = 0; b < BandMap::BANDS; ++b)
        {
            const bool out = shapeOf(m, b) == Shape::outOfRange;
            // A centre exactly at half the rate counts as out. At 22050 Hz the limit is 11025 Hz,
            // which bands 0 to 86 stay below, hence 87.
            EXPECT_EQ(out, BandMap::centreHz(b) >= c.fs / 2) << c.fs << " band " << b;
            if (out)
            {
                EXPECT_EQ(m.bHi[static_cast<size_t>(b)], BandMap::OUT_OF_RANGE);
            }
            else
            {
                ++inRange;
            }
        }
        EXPECT_EQ(inRange, c.inRange) << c.fs;
    }
}

TEST(BandMap, RangedBandsNeverReachPastTheHighestBin)
{
    // At 41 kHz the 20 kHz band is centred below 20.5 kHz but reaches above it.
    const Map m(2048, 41000.0);
    EXPECT_EQ(shapeOf(m, 95), Shape::ranged);
    // The centre is bin 999.0 and the upper edge 999.0 * 1.037 = 1036, so the edge has to be held
    // at N / 2 = 1024.
    EXPECT_EQ(m.bHi[95], 1024);
}

TEST(BandMap, ReferenceLevelGrowsWithTheWindow)
{
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(BandMap::refDbFor(2048), 10.0 * std::log10(4096.0 / (pi * pi)), 1e-12);
    EXPECT_NEAR(BandMap::refDbFor(4096) - BandMap::refDbFor(2048), 10.0 * std::log10(2.0), 1e-12);
}

} // namespace denoise
