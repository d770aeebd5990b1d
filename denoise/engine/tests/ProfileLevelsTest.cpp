/*
 * Checks the number rules for profile levels: power to decibels, the accepted ranges, clamping and
 * rounding.
 */
#include "denoise/engine/ProfileLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace denoise::profile
{

TEST(ProfileLevels, PowersBecomeLevelsToAHundredthOfADecibelWithinRange)
{
    struct Case
    {
        double power;
        float level;
    };
    // A level is 10 * log10(power + 1e-20), held between -200 and 60 and rounded to hundredths. A
    // power of 2.0 gives 3.0103, so 3.01; the two powers around -12.345 fall on either side of a
    // half. A negative power or a NaN goes to the bottom.
    const Case cases[] = {
        { 1.0, 0.0f },
        { 1e-3, -30.0f },
        { 2.0, 3.01f },
        { std::pow(10.0, -1.23449), -12.34f },
        { std::pow(10.0, -1.23451), -12.35f },
        { 0.0, -200.0f }, // the 1e-20 keeps a zero finite: exactly the bottom
        { 1e-30, -200.0f },
        { 1e7, 60.0f },
        { -1.0, -200.0f },
        { std::numeric_limits<double>::quiet_NaN(), -200.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(levelOfPower(c.power), c.level) << c.power;
}

TEST(ProfileLevels, RangesOfOutsideValues)
{
    EXPECT_TRUE(fsAccepted(8000.0));
    EXPECT_TRUE(fsAccepted(768000.0));
    EXPECT_FALSE(fsAccepted(7999.0));
    EXPECT_FALSE(fsAccepted(768000.001));
    EXPECT_FALSE(fsAccepted(std::numeric_limits<double>::quiet_NaN()));

    // The limit of a million is itself refused, while both ends of the sample rate range are
    // accepted.
    EXPECT_TRUE(valueAccepted(999999.99));
    EXPECT_FALSE(valueAccepted(1e6));
    EXPECT_FALSE(valueAccepted(-1e6));
    EXPECT_FALSE(valueAccepted(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(valueAccepted(std::numeric_limits<double>::quiet_NaN()));

    // Clamping does not round, but rounding clamps as well: 61 comes back as 60.
    EXPECT_EQ(clampLevel(12.345), 12.345f);
    EXPECT_EQ(clampLevel(-1000.0), -200.0f);
    EXPECT_EQ(roundLevel(12.345), 12.35f); // 12.345 * 100 comes to exactly 1234.5: a half, away from zero
    EXPECT_EQ(roundLevel(-0.005), -0.01f);
    EXPECT_EQ(roundLevel(61.0), 60.0f);
}

} // namespace denoise::profile
