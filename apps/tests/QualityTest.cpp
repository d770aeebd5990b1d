// The quality an edition lets the host choose: each one's window is the latency the host is
// told, and a change while audio runs fades out, reports the new latency, stays silent while
// the emptied delay lines fill and comes back aligned to it.
#include "HostEdition.h"
#include "LoadPlugin.h"
#include "MessageLoop.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using varnhost::HostedPlugin;
using varnhost::loadOrFail;

namespace
{
constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;

// The longest run of exactly silent samples on the first channel.
int longestSilence(const juce::AudioBuffer<float>& buffer)
{
    int longest = 0, run = 0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        run = buffer.getSample(0, i) == 0.0f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Lets the plug-in's timer tell the host, as a host's message loop does, until the host's figure
// and the plug-in's own agree on `latency` or a second has passed.
bool hostToldOf(HostedPlugin& plugin, int latency)
{
    for (int waited = 0; waited < 1000; waited += 10)
    {
        if (plugin.processor().getLatencySamples() == latency && plugin.reportedLatency() == latency)
            return true;
        varnhost::runMessageLoop(10);
    }
    return false;
}

// Delay of a unit impulse sent through the running instance (not prepared again), after the
// delay lines have emptied.
int impulseDelay(HostedPlugin& plugin, int latency, float& peak)
{
    const int at = latency + 4 * BLOCK + 7;
    juce::AudioBuffer<float> input(2, at + latency + 4 * BLOCK);
    input.clear();
    input.setSample(0, at, 1.0f);
    input.setSample(1, at, 1.0f);
    const auto output = plugin.render(input, BLOCK);
    int where = 0;
    for (int i = 0; i < output.getNumSamples(); ++i)
        if (std::abs(output.getSample(0, i)) > std::abs(output.getSample(0, where)))
            where = i;
    peak = std::abs(output.getSample(0, where));
    return where - at;
}
} // namespace

TEST(Quality, EachQualityIsTheReportedLatencyAndAChangeFadesReportsAndRestarts)
{
    const auto* quality = varnhost::editionUnderTest().find("Quality");
    if (quality == nullptr)
        GTEST_SKIP() << "this edition holds its quality";

    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    // At Reduction 0 nothing is lowered, so the sound is the input, late by the latency.
    plugin->setNormalised("Reduction", 0.0f);
    ASSERT_TRUE(plugin->prepare(RATE, BLOCK));
    EXPECT_EQ(plugin->processor().getLatencySamples(), 2048);
    const auto input = varnhost::toneAndNoise(2, (int) RATE, RATE);
    plugin->render(input, BLOCK);

    struct Case
    {
        const char* name;
        float index;
        int latency;
    };
    const Case cases[] = { { "Fast", 0.0f, 1024 }, { "Fine", 2.0f, 4096 }, { "Balanced", 1.0f, 2048 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        plugin->setNormalised("Quality", quality->normalised(c.index));
        EXPECT_EQ(plugin->parameter("Quality")->getCurrentValueAsText(), c.name);

        const auto during = plugin->render(input, BLOCK);
        EXPECT_TRUE(varnhost::allFinite(during));
        EXPECT_LT(varnhost::peakOf(during), 1.0f) << "the change must not click";
        // Silent from the end of the fade out until the new window's worth of input has passed
        // (the frame works in chunks of up to 128 samples, and each fade takes 10 ms).
        const int silence = longestSilence(during);
        EXPECT_GE(silence, c.latency - 128);
        EXPECT_LE(silence, c.latency + 1024);
        // ...and sounding again at the end.
        EXPECT_GT(varnhost::rmsOf(during, during.getNumSamples() - 4800), 0.1f);

        EXPECT_TRUE(hostToldOf(*plugin, c.latency))
            << "the host holds " << plugin->processor().getLatencySamples() << ", the plug-in reports "
            << plugin->reportedLatency();
        float peak = 0.0f;
        EXPECT_EQ(impulseDelay(*plugin, c.latency, peak), c.latency);
        EXPECT_NEAR(peak, 1.0f, 0.05f);
    }
}
