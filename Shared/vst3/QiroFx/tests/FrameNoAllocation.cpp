/*
 * Drives an engine through 200 blocks under a watch and requires that no allocation, free or lock
 * is seen, while the delay, the settings, the channel count and the output guard are all made to
 * act. One block is processed before the watch starts, so first-block work is not counted.
 */
#include "FakeEngine.h"
#include "tests/support/AudioThreadWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace qiro::fx::test
{
namespace
{

// An engine that does its work without recording anything, so that only the frame can allocate.
class QuietEngine : public TableEngine
{
public:
    int latencyValue = 480;
    // Counts down once per chunk and poisons the chunk that finds it at zero; from -1 it only
    // moves further away. A 300-sample block runs as 128, 128 and 44, so a 1 set before a block
    // hits its second chunk.
    int poisonChunk = -1;

protected:
    int latencyFor() override { return latencyValue; }
    void run(double* L, double* R, int n) override
    {
        for (int i = 0; i < n; ++i)
            R[i] = 0.5 * (L[i] + R[i]);
        if (poisonChunk-- == 0)
            L[n / 2] = std::numeric_limits<double>::quiet_NaN();
    }
};

TEST(ProcessorRealTime, ProcessDoesNotAllocate)
{
    QuietEngine engine;
    engine.prepare(48000.0, 300, 2);
    juce::AudioBuffer<float> stereo(2, 300), mono(1, 300);
    std::vector<float> side(300, 0.1f);
    auto s = settings(60.0f, -3.0f);
    engine.process(stereo, s.data(), {});

    // The watch sees allocations made inside the library.
    rt::startWatching();
    // Proves that the watch counts at all; without this, the zeros expected at the end would mean
    // nothing.
    juce::String("long enough to need memory of its own").hashCode();
    ASSERT_GT(rt::stopWatching().allocations, 0);

    HostInfo host;
    host.playing = host.hasPosition = true;
    rt::startWatching();
    for (int block = 0; block < 200; ++block)
    {
        if (block == 10)
            engine.latencyValue = 960;
        if (block == 50)
            engine.poisonChunk = 1;
        if (block == 60)
            s = settings(20.0f, 6.0f, 1.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 300; ++i)
                stereo.setSample(c, i, 0.3f * std::sin(0.01f * float(block * 300 + i + c)));
        mono.copyFrom(0, 0, stereo, 0, 0, 300);
        engine.setSideChain(side.data(), nullptr);
        engine.process(block % 3 == 0 ? mono : stereo, s.data(), host);
    }
    const auto seen = rt::stopWatching();
    EXPECT_EQ(seen.allocations, 0);
    EXPECT_EQ(seen.frees, 0);
    EXPECT_EQ(seen.locks, 0);
}

} // namespace
} // namespace qiro::fx::test
