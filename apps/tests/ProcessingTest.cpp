#include "HostedPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using varnhost::HostedPlugin;

namespace
{
std::unique_ptr<HostedPlugin> loadOrFail()
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    EXPECT_NE(plugin, nullptr) << problem;
    return plugin;
}
} // namespace

TEST(Processing, ToneAndNoiseComeOutFiniteAndAudible)
{
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->prepare(48000.0, 512));

    const auto input = varnhost::toneAndNoise(2, 48000, 48000.0);
    const auto output = plugin->render(input, 512);
    ASSERT_EQ(output.getNumChannels(), 2);
    EXPECT_TRUE(varnhost::allFinite(output));
    // The tone carries 0.21 rms; the default 12 dB of reduction must leave it clearly there.
    EXPECT_GT(varnhost::rmsOf(output, 24000), 0.05f);
    EXPECT_LT(varnhost::peakOf(output), 2.0f);
}

// At Reduction 0 no band may be lowered, so an impulse comes back whole, late by exactly the
// latency the plug-in reports; a host aligning tracks by that figure would otherwise misplace it.
TEST(Processing, ImpulseIsDelayedByTheReportedLatency)
{
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    plugin->setNormalised("Reduction", 0.0f);

    const auto impulse = plugin->measureImpulse(48000.0, 512);
    const int reported = plugin->reportedLatency();
    EXPECT_EQ(plugin->processor().getLatencySamples(), reported)
        << "the host was not told the latency the plug-in reports";
    EXPECT_EQ(impulse.delay, reported);
    EXPECT_NEAR(impulse.peak, 1.0f, 0.05f);
}

// Expects the denoiser: one window of the balanced quality at 48 kHz.
TEST(Processing, LatencyIsOneBalancedWindowAt48k)
{
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->prepare(48000.0, 512));
    EXPECT_EQ(plugin->reportedLatency(), 2048);
    EXPECT_EQ(plugin->processor().getLatencySamples(), 2048);
}

// Bypassed, the plug-in still delays by its latency so that the host's alignment holds, whether
// it was prepared bypassed or switched while running at full reduction.
TEST(Processing, BypassGivesTheInputDelayedByTheLatency)
{
    struct Case { const char* what; int switchAt; };
    const Case cases[] = { { "bypassed from the start", 0 }, { "bypassed while running", 24000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plugin = loadOrFail();
        ASSERT_NE(plugin, nullptr);
        plugin->setNormalised("Reduction", 1.0f);
        plugin->setNormalised("Bypass", c.switchAt == 0 ? 1.0f : 0.0f);
        ASSERT_TRUE(plugin->prepare(48000.0, 512));
        const int latency = plugin->processor().getLatencySamples();

        const auto input = varnhost::toneAndNoise(2, c.switchAt + 24000, 48000.0);
        const auto output = plugin->render(input, 512, [&](int pos) {
            if (c.switchAt > 0 && pos == c.switchAt)
                plugin->setNormalised("Bypass", 1.0f);
        });
        const int settled = c.switchAt + latency + 4800; // past the 20 ms glides
        ASSERT_LT(settled, input.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settled; i < input.getNumSamples(); ++i)
                ASSERT_NEAR(output.getSample(ch, i), input.getSample(ch, i - latency), 1e-4)
                    << "channel " << ch << " sample " << i;
    }
}
