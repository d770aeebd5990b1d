#include "DemoSignal.h"
#include "Mulberry32.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qiro::render
{
namespace
{

double rmsDb(const juce::AudioBuffer<float>& b, int channel, int start, int n)
{
    return juce::Decibels::gainToDecibels((double) b.getRMSLevel(channel, start, n), -400.0);
}

// Power of one frequency over a stretch, Hann-windowed, as an amplitude.
double toneAmplitude(const juce::AudioBuffer<float>& b, int channel, int start, int n, double hz, double rate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * i / (n - 1));
        const double phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        const double x = b.getSample(channel, start + i) * w;
        re += x * std::cos(phase);
        im -= x * std::sin(phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

TEST(Mulberry32, MatchesTheReferenceSequence)
{
    // Values of the usual 32-bit formulation with imul and unsigned shifts.
    Mulberry32 a(31);
    EXPECT_NEAR(a.next(), 0.672256116056815, 1e-12);
    EXPECT_NEAR(a.next(), 0.835946037434042, 1e-12);
    EXPECT_NEAR(a.next(), 0.749660453060642, 1e-12);
    EXPECT_NEAR(Mulberry32(4242).next(), 0.546706133522093, 1e-12);
}

class Demo : public testing::Test
{
protected:
    static void SetUpTestSuite() { signal = new juce::AudioBuffer<float>(DemoSignal::bellsInTapeHiss()); }
    static void TearDownTestSuite() { delete signal; }
    static juce::AudioBuffer<float>* signal;
    static constexpr double rate = DemoSignal::SAMPLE_RATE;
};
juce::AudioBuffer<float>* Demo::signal = nullptr;

TEST_F(Demo, IsTwelveSecondsOfStereo)
{
    EXPECT_EQ(signal->getNumChannels(), 2);
    EXPECT_EQ(signal->getNumSamples(), 12 * 48000);
}

TEST_F(Demo, IsTheSameEveryTime)
{
    const auto again = DemoSignal::bellsInTapeHiss();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < again.getNumSamples(); i += 97)
            ASSERT_EQ(again.getSample(c, i), signal->getSample(c, i));
}

TEST_F(Demo, OnlyHissBeforeTheFirstNote)
{
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(rmsDb(*signal, c, 0, 2 * 48000), -40.0, 1.0) << "channel " << c;
    // The two channels' hiss is not the same noise.
    EXPECT_NE(signal->getSample(0, 1000), signal->getSample(1, 1000));
}

TEST_F(Demo, HissAloneMeasuresItsLevelOverTheWholeLength)
{
    juce::AudioBuffer<float> hiss(2, 12 * 48000);
    hiss.clear();
    DemoSignal::addTapeHiss(hiss, -40.0);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(rmsDb(hiss, c, 0, hiss.getNumSamples()), -40.0, 0.01);
}

TEST_F(Demo, FirstNoteRingsAt587HzFromTwoSeconds)
{
    const int start = 2 * 48000, n = 9600; // 200 ms after the note's start
    const double at587 = toneAmplitude(*signal, 0, start, n, 587.33, rate);
    // The bell's fundamental, 0.16 panned left (× 1.2), has decayed a little over the stretch.
    EXPECT_GT(at587, 0.1);
    EXPECT_LT(at587, 0.2);
    // Far above the hiss around it, and absent before the note.
    EXPECT_GT(at587, 30.0 * toneAmplitude(*signal, 0, start, n, 640.0, rate));
    EXPECT_LT(toneAmplitude(*signal, 0, start - n, n, 587.33, rate), 0.01);
    // Panned left: louder on the left than on the right.
    EXPECT_GT(at587, 1.3 * toneAmplitude(*signal, 1, start, n, 587.33, rate));
    // The bass note sounds with it.
    EXPECT_GT(toneAmplitude(*signal, 0, start, n, 146.83, rate), 0.08);
}

TEST_F(Demo, FadesToHissAtTheEnd)
{
    const int n = 2400;
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(rmsDb(*signal, c, signal->getNumSamples() - n, n), -40.0, 2.0);
}

TEST(DemoPartial, StartsOneSampleAfterTheNoteAndDecays)
{
    juce::AudioBuffer<float> b(2, 48000);
    b.clear();
    const double hz = 1000.0, rate = 48000.0;
    DemoSignal::addPartial(b, rate, 100, hz, 0.5, 0.1, 1.0, 2.0);
    EXPECT_EQ(b.getSample(0, 100), 0.0f);
    EXPECT_FLOAT_EQ(b.getSample(0, 101), (float) (0.5 * std::sin(juce::MathConstants<double>::twoPi * hz / rate)));
    EXPECT_FLOAT_EQ(b.getSample(1, 101), 2.0f * b.getSample(0, 101));
    // One decay time later the envelope is down by e.
    const double early = b.getMagnitude(0, 101, 48), later = b.getMagnitude(0, 101 + 4800, 48);
    EXPECT_NEAR(later / early, std::exp(-1.0), 0.02);
    // Eight decay times long.
    EXPECT_NE(b.getSample(0, 101 + 8 * 4800 - 12), 0.0f);
    EXPECT_EQ(b.getMagnitude(0, 101 + 8 * 4800, 48000 - 101 - 8 * 4800), 0.0f);
}

TEST(DemoPartial, LeavesOutPartialsNearNyquist)
{
    juce::AudioBuffer<float> b(1, 1000);
    b.clear();
    DemoSignal::addPartial(b, 48000.0, 0, 0.46 * 48000.0, 0.5, 0.1, 1.0, 1.0);
    EXPECT_EQ(b.getMagnitude(0, 0, 1000), 0.0f);
}

} // namespace
} // namespace qiro::render
