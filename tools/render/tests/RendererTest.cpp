/*
 * Runs Renderer over a FakeProcessor of known latency and gain and checks what comes out against
 * what went in. Two helpers make the material: clicks show where a sample lands, noise shows
 * whether content survives. Tests that need only the result call renderBuffer, which reports a
 * refusal through its error string and an empty buffer; two others call render with their own
 * source and sink, to read the latency report or to stop midway. The fake records the rate, block
 * sizes and transport positions it is given, and the tests read them after the run, so each fake
 * is declared before its renderer and outlives it.
 */
#include "FakeProcessor.h"
#include "Renderer.h"

#include <gtest/gtest.h>

namespace qiro::render
{
namespace
{

// Each channel has its own level, 1.0 for the first and 0.75 for the second, so swapped or
// duplicated channels show up in a comparison. A position given twice is simply set twice, as for
// length 3, where 1 and 3 / 2 coincide.
juce::AudioBuffer<float> clicks(int channels, int length, std::initializer_list<int> at)
{
    juce::AudioBuffer<float> b(channels, length);
    b.clear();
    for (int c = 0; c < channels; ++c)
        for (int k : at)
            b.setSample(c, k, 1.0f - 0.25f * (float) c);
    return b;
}

juce::AudioBuffer<float> noise(int channels, int length)
{
    // The fixed seed gives the same samples on each run, so a failure can be repeated. Values lie
    // in the range from -1 up to, but not including, 1.
    juce::Random random(7);
    juce::AudioBuffer<float> b(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
    return b;
}

struct AlignmentCase
{
    int channels, latency, length, block;
};

class RendererAlignment : public testing::TestWithParam<AlignmentCase>
{
};

// A click at sample k comes out at sample k, scaled, and nothing else comes out; the tail held
// in the processor is flushed so the output is as long as the input.
TEST_P(RendererAlignment, ClickStaysAtItsSample)
{
    const auto c = GetParam();
    test::FakeProcessor fake(c.latency, 0.5f);
    Renderer renderer(fake, c.block);
    // The last click is the hardest: with a latency of 2048 it leaves the processor 2048 samples
    // after the input has ended, so it is lost unless the tail is flushed.
    const auto in = clicks(c.channels, c.length, { 0, 1, c.length / 2, c.length - 1 });

    juce::String error;
    const auto out = renderer.renderBuffer(in, 44100.0, error);
    ASSERT_TRUE(error.isEmpty()) << error;
    ASSERT_EQ(out.getNumChannels(), c.channels);
    ASSERT_EQ(out.getNumSamples(), c.length);
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < c.length; ++i)
            ASSERT_FLOAT_EQ(out.getSample(ch, i), 0.5f * in.getSample(ch, i)) << "channel " << ch << " sample " << i;
    EXPECT_EQ(fake.getTotalNumInputChannels(), c.channels);
    EXPECT_EQ(fake.getTotalNumOutputChannels(), c.channels);
}

// The 1000-sample case needs 1000 + 2048 = 3048 samples pushed through, and all of its wanted
// output comes after the input is used up. The last case fits material and tail into a single
// block, since 9000 + 2048 is below 65536.
INSTANTIATE_TEST_SUITE_P(Cases, RendererAlignment,
                         testing::Values(AlignmentCase { 2, 2048, 20000, 512 },
                                         AlignmentCase { 1, 2048, 20000, 512 },
                                         AlignmentCase { 2, 0, 5000, 512 },
                                         AlignmentCase { 2, 2048, 1000, 512 }, // shorter than the latency
                                         AlignmentCase { 1, 2048, 3, 4096 },
                                         AlignmentCase { 2, 777, 9000, 1 },
                                         AlignmentCase { 2, 2048, 9000, 65536 }));

TEST(Renderer, OutputDoesNotDependOnBlockSize)
{
    // The length makes the last block partial: 30011 + 2048 = 32059 samples are 62 blocks of 512
    // and 315 more, or 7 blocks of 4096 and 3387 more.
    const auto in = noise(2, 30011);
    juce::AudioBuffer<float> reference;
    for (int block : { 1, 512, 4096 })
    {
        test::FakeProcessor fake(2048, 0.5f);
        juce::String error;
        const auto out = Renderer(fake, block).renderBuffer(in, 48000.0, error);
        ASSERT_TRUE(error.isEmpty()) << error;
        EXPECT_EQ(fake.longestBlock, block);
        // The first pass, in one-sample blocks, becomes the reference; the later sizes must equal
        // it exactly, not just within a tolerance.
        if (reference.getNumSamples() == 0)
        {
            reference = out;
            continue;
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < in.getNumSamples(); ++i)
                ASSERT_EQ(out.getSample(c, i), reference.getSample(c, i)) << "block " << block << " sample " << i;
    }
}

TEST(Renderer, PreparesAtTheMaterialsRateAndBlockSize)
{
    test::FakeProcessor fake(64);
    juce::String error;
    Renderer(fake, 300).renderBuffer(noise(1, 1000), 96000.0, error);
    EXPECT_EQ(fake.preparedRate, 96000.0);
    EXPECT_EQ(fake.preparedBlock, 300);
    EXPECT_TRUE(fake.isNonRealtime());
}

TEST(Renderer, TransportPlaysFromTheStartBlockByBlock)
{
    test::FakeProcessor fake(100);
    juce::String error;
    Renderer(fake, 256).renderBuffer(noise(2, 1000), 48000.0, error);
    // 1000 samples and 100 of flushed tail make five blocks.
    EXPECT_EQ(fake.blockStarts, (std::vector<juce::int64> { 0, 256, 512, 768, 1024 }));
    EXPECT_TRUE(fake.allPlaying);
    // The temporary renderer is already destroyed here while the processor lives on, and a
    // processor holds only a raw pointer to its play head, so the run has to clear it.
    EXPECT_EQ(fake.getPlayHead(), nullptr);
}

TEST(Renderer, EmptyMaterialGivesEmptyOutput)
{
    test::FakeProcessor fake(2048);
    juce::String error;
    // No samples is a valid length and not an error: the result is empty and so is the message.
    const auto out = Renderer(fake, 512).renderBuffer(juce::AudioBuffer<float>(2, 0), 48000.0, error);
    EXPECT_TRUE(error.isEmpty()) << error;
    EXPECT_EQ(out.getNumSamples(), 0);
}

// The processor later reports another latency: the run says so and keeps the first alignment.
TEST(Renderer, LatencyChangeDuringTheRunKeepsTheFirstAlignment)
{
    test::FakeProcessor fake(2048, 1.0f);
    fake.changeLatencyAfter(3, 4096);
    const auto in = clicks(2, 20000, { 100, 15000 });
    auto out = in;
    out.clear();
    // The sink is told where its samples lie in the block but not where they belong in the output,
    // so the test keeps its own write position.
    int at = 0;
    Renderer::Material material { 2, 48000.0, in.getNumSamples() };
    auto result = Renderer(fake, 512).render(
        material,
        [&](juce::AudioBuffer<float>& b, juce::int64 start, int n) {
            for (int c = 0; c < 2; ++c)
                b.copyFrom(c, 0, in, c, (int) start, n);
            return true;
        },
        [&](const juce::AudioBuffer<float>& b, int offset, int n) {
            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, at, b, c, offset, n);
            at += n;
            return true;
        });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.latency, 2048);
    EXPECT_EQ(result.finalLatency, 4096);
    EXPECT_TRUE(result.latencyChanged);
    EXPECT_EQ(out.getSample(0, 100), 1.0f);
    EXPECT_EQ(out.getSample(0, 15000), 1.0f);
}

TEST(Renderer, RefusesWhatItCannotLayOut)
{
    test::FakeProcessor fake;
    juce::String error;
    const auto out = Renderer(fake, 512).renderBuffer(juce::AudioBuffer<float>(3, 100), 48000.0, error);
    EXPECT_EQ(out.getNumSamples(), 0);
    EXPECT_TRUE(error.contains("mono and stereo")) << error;
}

TEST(Renderer, StopsWhenTheSinkFails)
{
    test::FakeProcessor fake(0);
    Renderer::Material material { 1, 48000.0, 10000 };
    int calls = 0;
    // The sink accepts two blocks and refuses the third. 10000 samples would make 20 blocks of
    // 512, so a count of exactly 3 proves that nothing is delivered after the refusal.
    auto result = Renderer(fake, 512).render(
        material, [](juce::AudioBuffer<float>&, juce::int64, int) { return true; },
        [&](const juce::AudioBuffer<float>&, int, int) { return ++calls < 3; });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(result.error.isEmpty());
}

} // namespace
} // namespace qiro::render
