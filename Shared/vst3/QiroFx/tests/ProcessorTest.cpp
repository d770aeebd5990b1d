#include "FakeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qiro::fx::test
{
namespace
{

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(ProcessorClean, ReplacesNonNumbersTinyAndHugeSamples)
{
    struct Case { float in; double out; };
    const Case cases[] = {
        { 1e-21f, 0.0 }, { -1e-21f, 0.0 }, { NaN, 0.0 }, { 70.0f, 64.0 }, { -INF, -64.0 },
        { INF, 64.0 }, { -70.0f, -64.0 }, { 0.0f, 0.0 }, { 1e-19f, double(1e-19f) },
        { -0.25f, -0.25 }, { 64.0f, 64.0 }, { 63.5f, 63.5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean(c.in), c.out) << "input " << c.in;
}

TEST(Processor, UntouchedEngineGivesTheCleanedInput)
{
    FakeEngine engine;
    engine.prepare(48000.0, 512, 2);
    std::vector<std::vector<float>> in(2, std::vector<float>(1000));
    for (size_t i = 0; i < 1000; ++i)
    {
        in[0][i] = 0.5f * std::sin(0.01f * float(i));
        in[1][i] = -0.3f * std::cos(0.02f * float(i));
    }
    in[0][10] = NaN;
    in[1][20] = 70.0f;
    in[0][300] = -INF;
    in[1][301] = 1e-21f;

    const auto out = processInBlocks(engine, in, 256, settings());
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 1000; ++i)
            ASSERT_FLOAT_EQ(out[c][i], float(clean(in[c][i]))) << "channel " << c << " sample " << i;
}

} // namespace
} // namespace qiro::fx::test
