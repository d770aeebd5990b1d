#include "LoadPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using varnhost::HostedPlugin;
using varnhost::loadOrFail;

// What a host may do to a plug-in in one session, much as the well-known validators do it:
// every common rate and block size, preparing again while live, dense automation and input no
// well-behaved source produces. The output must stay finite and bounded throughout.

namespace
{
const double RATES[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
const int BLOCKS[] = { 1, 32, 64, 480, 512, 1024, 4096 };

// The frame clamps every input sample to +-64 and, at this edition's fixed OUTPUT of 0 dB and
// MIX of 100 %, applies spectral gains of at most 1 through windows that overlap-add to one;
// the glides between dry and wet are convex mixes. The only way past 64 is the ringing of a
// gain that changes between windows, a few percent of the signal (about 67 at worst is seen
// with the input below). Twice the clamp leaves room for that while still catching a missing
// clamp, a gain above unity, an unclamped dry path or a limiter that lets anything up to its
// 1e9 fault level through.
constexpr float OUTPUT_BOUND = 64.0f * 2.0f;

void expectSane(const juce::AudioBuffer<float>& output)
{
    EXPECT_TRUE(varnhost::allFinite(output));
    EXPECT_LE(varnhost::peakOf(output), OUTPUT_BOUND);
}

// Seconds of audio per run: block size 1 costs a call per sample, so it gets less.
int lengthFor(double rate, int block)
{
    return static_cast<int>(rate * (block == 1 ? 0.06 : 0.3));
}
} // namespace

TEST(HostBattery, EveryRateAndBlockSize)
{
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);

    for (double rate : RATES)
        for (int block : BLOCKS)
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, block " + juce::String(block));
            ASSERT_TRUE(plugin->prepare(rate, block));
            const int latency = plugin->processor().getLatencySamples();
            EXPECT_EQ(latency, plugin->reportedLatency());

            const int length = lengthFor(rate, block);
            const auto output = plugin->render(varnhost::toneAndNoise(2, length, rate), block);
            expectSane(output);
            // Once the latency has passed, the tone is there.
            const int from = latency + static_cast<int>(0.01 * rate);
            if (from + static_cast<int>(0.01 * rate) < length)
            {
                EXPECT_GT(varnhost::rmsOf(output, from), 0.02f);
            }
        }
}

TEST(HostBattery, ImpulseDelayMatchesTheReportedLatencyAtEveryRate)
{
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    plugin->setNormalised("Reduction", 0.0f);

    for (double rate : RATES)
    {
        SCOPED_TRACE(juce::String(rate) + " Hz");
        const auto impulse = plugin->measureImpulse(rate, 480);
        EXPECT_EQ(impulse.delay, plugin->processor().getLatencySamples());
        EXPECT_EQ(impulse.delay, plugin->reportedLatency());
        EXPECT_NEAR(impulse.peak, 1.0f, 0.05f);
    }
}

// Hosts change rate or block size on a running instance without deactivating it first.
TEST(HostBattery, PreparedAgainWhileLive)
{
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    plugin->setNormalised("Reduction", 0.0f);

    struct Setting
    {
        double rate;
        int block;
    };
    const Setting settings[] = { { 48000.0, 512 }, { 96000.0, 64 }, { 44100.0, 4096 }, { 192000.0, 480 }, { 22050.0, 1024 } };

    for (const auto& s : settings)
    {
        SCOPED_TRACE(juce::String(s.rate) + " Hz, block " + juce::String(s.block));
        ASSERT_TRUE(plugin->prepareLive(s.rate, s.block));
        const int latency = plugin->processor().getLatencySamples();
        EXPECT_EQ(latency, plugin->reportedLatency());

        // At Reduction 0 the output is the input, late by the latency: the re-prepared
        // instance must not carry anything over from the previous rate.
        const int length = static_cast<int>(0.2 * s.rate) + latency;
        const auto input = varnhost::toneAndNoise(2, length, s.rate, 3);
        const auto output = plugin->render(input, s.block);
        expectSane(output);
        ASSERT_TRUE(varnhost::allFinite(output));
        float worst = 0.0f;
        for (int i = latency + static_cast<int>(0.05 * s.rate); i < length; ++i)
            worst = std::max(worst, std::abs(output.getSample(0, i) - input.getSample(0, i - latency)));
        EXPECT_LT(worst, 0.01f);
    }
}

TEST(HostBattery, RandomAutomationEvery32Samples)
{
    auto plugin = loadOrFail();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->prepare(48000.0, 512));

    juce::Random random(17);
    const auto input = varnhost::toneAndNoise(2, 96000, 48000.0, 5);
    const auto output = plugin->render(input, 32, [&](int) {
        if (random.nextInt(4) == 0)
            plugin->setNormalised("Reduction", random.nextFloat());
        if (random.nextInt(4) == 0)
            plugin->setNormalised("Sensitivity", random.nextFloat());
        if (random.nextInt(40) == 0)
            plugin->setNormalised("Bypass", random.nextBool() ? 1.0f : 0.0f);
        if (random.nextInt(50) == 0)
            plugin->processEmptyBlock();
    });
    expectSane(output);
    EXPECT_EQ(plugin->processor().getLatencySamples(), plugin->reportedLatency());
}

TEST(HostBattery, HostileInputGivesBoundedOutputAndRecovers)
{
    // The last case starts bypassed with huge samples at once: while the plug-in glides out of
    // a bypass it was prepared in, its output mixes in the input, which must be bounded too.
    struct Case
    {
        const char* what;
        float bypass;
        double rate;
        int block;
        int firstRun;
    };
    const Case cases[] = {
        { "48 kHz, 512", 0.0f, 48000.0, 512, 0 },
        { "44.1 kHz, 64", 0.0f, 44100.0, 64, 0 },
        { "96 kHz, 1024, bypassed", 1.0f, 96000.0, 1024, 0 },
        { "48 kHz, 256, bypassed, 1e30 first", 1.0f, 48000.0, 256, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plugin = loadOrFail();
        ASSERT_NE(plugin, nullptr);
        plugin->setNormalised("Bypass", c.bypass);
        ASSERT_TRUE(plugin->prepare(c.rate, c.block));

        const auto hostile = varnhost::hostileInput(2, static_cast<int>(0.5 * c.rate), c.rate, c.firstRun);
        expectSane(plugin->render(hostile, c.block));

        // Clean programme afterwards must come through again.
        plugin->setNormalised("Bypass", 0.0f);
        const int length = static_cast<int>(c.rate);
        const auto output = plugin->render(varnhost::toneAndNoise(2, length, c.rate, 9), c.block);
        expectSane(output);
        EXPECT_GT(varnhost::rmsOf(output, length / 2), 0.05f);
    }
}

// Two instances in one process share the module: neither may see the other's settings or signal.
TEST(HostBattery, TwoInstancesKeepToThemselves)
{
    auto quiet = loadOrFail();
    auto busy = loadOrFail();
    ASSERT_TRUE(quiet && busy);
    quiet->setNormalised("Reduction", 0.0f);
    busy->setNormalised("Reduction", 1.0f);
    busy->setNormalised("Sensitivity", 1.0f);
    ASSERT_TRUE(quiet->prepare(48000.0, 256));
    ASSERT_TRUE(busy->prepare(96000.0, 1024));

    const int latency = quiet->processor().getLatencySamples();
    const int length = 24000 + latency;
    const auto input = varnhost::toneAndNoise(2, length, 48000.0, 21);
    const auto hostile = varnhost::hostileInput(2, 4 * length, 96000.0);

    juce::AudioBuffer<float> output(2, length);
    for (int pos = 0; pos < length; pos += 256)
    {
        const int n = std::min(256, length - pos);
        juce::AudioBuffer<float> block(2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom(c, 0, input, c, pos, n);
        const auto out = quiet->render(block, 256);
        for (int c = 0; c < 2; ++c)
            output.copyFrom(c, pos, out, c, 0, n);

        juce::AudioBuffer<float> other(2, 1024);
        for (int c = 0; c < 2; ++c)
            other.copyFrom(c, 0, hostile, c, (4 * pos) % (4 * length - 1024), 1024);
        busy->render(other, 1024);
    }

    float worst = 0.0f;
    for (int i = latency + 2400; i < length; ++i)
        worst = std::max(worst, std::abs(output.getSample(1, i) - input.getSample(1, i - latency)));
    EXPECT_LT(worst, 0.01f);
}
