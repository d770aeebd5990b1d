#include "LoadPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using varnhost::HostedPlugin;
using varnhost::loadOrFail;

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
    struct Case
    {
        const char* what;
        int switchAt;
    };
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

        // The switch glides with a 20 ms time constant and lands exactly within a quarter second.
        const int settled = c.switchAt + latency + 12000;
        const auto input = varnhost::toneAndNoise(2, settled + 12000, 48000.0);
        const auto output = plugin->render(input, 512, [&](int pos) {
            if (c.switchAt > 0 && pos >= c.switchAt)
                plugin->setNormalised("Bypass", 1.0f);
        });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settled; i < input.getNumSamples(); ++i)
                ASSERT_NEAR(output.getSample(ch, i), input.getSample(ch, i - latency), 1e-4)
                    << "channel " << ch << " sample " << i;
    }
}

// Expects the denoiser. The product's job seen from the host: once the noise tracker has settled,
// steady noise alone comes down to the floor that Reduction sets, and a tone standing well above
// it keeps its level.
TEST(Processing, SteadyNoiseComesDownToTheFloorAndATonePasses)
{
    const float reductions[] = { 6.0f, 12.0f, 24.0f };
    const double rate = 48000.0;
    const int length = static_cast<int>(4 * rate), from = static_cast<int>(3 * rate);

    juce::AudioBuffer<float> noise(2, length);
    juce::Random random(3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            noise.setSample(c, i, 0.1f * (2.0f * random.nextFloat() - 1.0f));
    const auto tone = varnhost::toneAndNoise(2, length, rate);

    for (float reduction : reductions)
    {
        SCOPED_TRACE(juce::String(reduction) + " dB");
        auto plugin = loadOrFail();
        ASSERT_NE(plugin, nullptr);
        plugin->setNormalised("Reduction", reduction / 40.0f);
        ASSERT_TRUE(plugin->prepare(rate, 512));

        const auto quieter = plugin->render(noise, 512);
        const float change = juce::Decibels::gainToDecibels(varnhost::rmsOf(quieter, from) / varnhost::rmsOf(noise, from));
        EXPECT_NEAR(change, -reduction, 1.0f);

        ASSERT_TRUE(plugin->prepare(rate, 512));
        const int latency = plugin->processor().getLatencySamples();
        const auto kept = plugin->render(tone, 512);
        const float in = varnhost::toneLevel(tone, from - latency, length - latency, rate);
        const float out = varnhost::toneLevel(kept, from, length, rate);
        EXPECT_NEAR(juce::Decibels::gainToDecibels(out / in), 0.0f, 0.5f);
    }
}
