/*
 * Checks the curves and numbers the engine adds to the meter record for display: input, output,
 * noise and gain per band, plus the reduction, learning and profile fields. Each test plays a
 * signal whose levels can be worked out by hand, reads a record through meterOf() and compares the
 * bands. Band data appears only if a window was processed since the last report and an editor is
 * open, so the order of process(), meterOf() and watchScreen() decides what a record holds.
 */
#include "EngineReport.h"

#include "denoise/engine/BandMap.h"

#include <gtest/gtest.h>

namespace denoise::test
{
namespace
{

constexpr int BANDS = BandMap::BANDS;

std::vector<float> bandList(const juce::var& record, const char* key)
{
    // A missing or short list fails the size check but does not stop the test. Padding to BANDS
    // lets callers index any band without leaving the vector.
    auto v = floatsOf(record[key]);
    EXPECT_EQ(v.size(), static_cast<size_t>(BANDS)) << key;
    v.resize(BANDS, 0.0f);
    return v;
}

// The sine window's power response at an offset of d bins from a tone, relative to its peak.
double sineWindowResponse(double d)
{
    // At half a bin the formula becomes 0 / 0, so its limit is used: (pi / 4)^2 = 0.617, or -2.1
    // dB. For comparison, d = 0 gives 1 and d = 1 gives 1/9, or -9.5 dB.
    if (std::abs(std::abs(d) - 0.5) < 1e-9)
        return std::pow(M_PI / 4.0, 2.0);
    const double a = std::cos(M_PI * d) / (1.0 - 4.0 * d * d);
    return a * a;
}

// Checks names by position, so a field that is added, dropped or moved fails here. With nothing to
// announce, there is no "post" entry among the 19.
TEST(EngineScreen, RecordCarriesTheEngineFieldsInOrderAfterTheMeter)
{
    EngineDriver d(48000);
    d.process(whiteNoise(4096, 0.01, 1));
    const auto record = meterOf(d.engine);
    const auto& props = record.getDynamicObject()->getProperties();
    const char* keys[] = { "type", "inPk", "outPk", "latency", "load", "overruns", "sr", "live", "span",
                           "reduction", "learning", "learnT", "prof", "auto", "size",
                           "sIn", "sOut", "sNoise", "sGain" };
    // Must stop the test on a mismatch, since the loop below uses the record's size to index keys.
    ASSERT_EQ(props.size(), static_cast<int>(std::size(keys)));
    for (int i = 0; i < props.size(); ++i)
        EXPECT_EQ(props.getName(i).toString(), juce::String(keys[i])) << i;
    EXPECT_EQ(static_cast<int>(record["size"]), 2048);
}

TEST(EngineScreen, AFullScaleSineReadsZeroDecibelsAtItsBand)
{
    const double fs = 48000.0;
    const int band = 37; // about 295 Hz: at Balanced narrower than 1.5 bins, read interpolated
    const double hz = BandMap::centreHz(band);
    Settings s = defaultSettings();
    s[REDUCTION] = 0.0f;
    EngineDriver d(fs, s);
    Stereo in = silence(1 << 15);
    addSine(in, 1.0, hz, fs);
    d.process(in);
    const auto level = bandList(meterOf(d.engine), "sIn");

    // The band reads the two bins around the tone, weighted by where it falls between them.
    const double x = hz / (fs / 2048.0);
    const double t = x - std::floor(x);
    // The lower bin is t away from the tone and has weight 1 - t, the upper is 1 - t away with
    // weight t. The result is 0 dB for a tone on a bin and falls to -2.1 dB midway, which explains
    // the limits of 0.05 and -2.2 below.
    const double want = 10.0 * std::log10((1.0 - t) * sineWindowResponse(t) + t * sineWindowResponse(1.0 - t));
    EXPECT_NEAR(level[band], want, 0.05);
    EXPECT_GT(level[band], -2.2);
    EXPECT_LT(level[band], 0.05);
    EXPECT_LT(level[band - 6], level[band] - 20.0);
    EXPECT_LT(level[band + 6], level[band] - 20.0);
}

TEST(EngineScreen, BandsAboveHalfTheSampleRateReadTheBottomOfTheScale)
{
    for (const double fs : { 32000.0, 44100.0 })
    {
        EngineDriver d(fs);
        d.process(whiteNoise(static_cast<size_t>(fs), 0.05, 2));
        const auto record = meterOf(d.engine);
        const auto in = bandList(record, "sIn"), out = bandList(record, "sOut");
        const auto noise = bandList(record, "sNoise"), gain = bandList(record, "sGain");
        for (int b = 0; b < BANDS; ++b)
        {
            const bool above = BandMap::centreHz(b) >= fs / 2.0;
            // Compares two truth values, so it works both ways: a band at or above half the rate
            // must read -200, and a band below it must not.
            EXPECT_EQ(in[b] == -200.0f, above) << fs << " band " << b;
            if (above)
            {
                EXPECT_EQ(out[b], -200.0f);
                EXPECT_EQ(noise[b], -200.0f);
                // Gain has no bottom of the scale to show here. Bands with no signal read 0 dB,
                // meaning no change.
                EXPECT_EQ(gain[b], 0.0f);
            }
        }
    }
}

TEST(EngineScreen, ReductionZeroShowsNoGainChange)
{
    Settings s = defaultSettings();
    s[REDUCTION] = 0.0f;
    EngineDriver d(48000, s);
    d.process(whiteNoise(48000, 0.05, 3));
    const auto record = meterOf(d.engine);
    for (float g : bandList(record, "sGain"))
        EXPECT_NEAR(g, 0.0f, 1e-6f);
    EXPECT_EQ(static_cast<double>(record["reduction"]), 0.0);
}

TEST(EngineScreen, AProfileFarAboveTheInputHoldsEveryGainAtTheFloor)
{
    const double rmsPerChannel = 0.01;
    Settings s = defaultSettings();
    s[MODE] = 0.0f;
    s[REDUCTION] = 12.0f;
    EngineDriver d(48000, s);
    // The noise reads -40 dB, so the flat profile sits at 0 dB. The input is then far below the
    // supposed noise in each band, which drives the gains to their lower limit of -12 dB.
    d.engine.receive(profileMessage(flatProfile(static_cast<float>(whiteNoiseLevelDb(rmsPerChannel) + 40.0)), 48000.0));
    d.process(whiteNoise(48000, rmsPerChannel, 4));
    const auto record = meterOf(d.engine);
    for (float g : bandList(record, "sGain"))
        EXPECT_NEAR(g, -12.0f, 0.05f);
    EXPECT_NEAR(static_cast<double>(record["reduction"]), 12.0, 0.05);
    // The noise curve is the profile, 40 dB above the input.
    const auto in = bandList(record, "sIn"), noise = bandList(record, "sNoise");
    double above = 0.0;
    // Dividing each term by the number of bands summed gives the mean difference. Averaging evens
    // out the scatter of single bands in random noise.
    for (int b = 70; b < BANDS; ++b)
        above += (noise[b] - in[b]) / (BANDS - 70);
    EXPECT_NEAR(above, 40.0, 1.0);
}

TEST(EngineScreen, TwoReportsWithNoWindowBetweenOnlyTheFirstHasBands)
{
    EngineDriver d(48000);
    d.process(whiteNoise(8192, 0.05, 5));
    // The first report takes the band data with it. The second still carries "reduction", because
    // the plain fields do not depend on a new window.
    const auto first = meterOf(d.engine);
    const auto second = meterOf(d.engine);
    EXPECT_TRUE(first.hasProperty("sIn"));
    for (const char* key : { "sIn", "sOut", "sNoise", "sGain" })
        EXPECT_FALSE(second.hasProperty(key)) << key;
    EXPECT_TRUE(second.hasProperty("reduction"));
    EXPECT_FALSE(second.hasProperty("post"));

    // Less than a hop of audio processes no window either.
    d.process(whiteNoise(100, 0.05, 6), 100);
    EXPECT_FALSE(meterOf(d.engine).hasProperty("sIn"));
}

// The bands are computed only while an editor shows them; two editors keep them until both
// have closed, and a stray close does not make the next open count for nothing.
TEST(EngineScreen, BandsAreKeptOnlyWhileAnEditorIsOpen)
{
    EngineDriver d(48000); // opens one editor
    const auto noise = whiteNoise(8192, 0.05, 5);
    // The first meterOf() throws away bands left from earlier windows, so a "sIn" in the second
    // can only come from the audio processed in between.
    const auto bandsAfterWindows = [&] {
        meterOf(d.engine);
        d.process(noise);
        return meterOf(d.engine).hasProperty("sIn");
    };
    EXPECT_TRUE(bandsAfterWindows());
    // Two editors are open for a moment, then one again. Closing the second must not stop the
    // bands for the first.
    d.engine.watchScreen(true);
    d.engine.watchScreen(false);
    EXPECT_TRUE(bandsAfterWindows());
    d.engine.watchScreen(false);
    EXPECT_FALSE(bandsAfterWindows());
    // This close comes with no editor open. If the count went to -1, the open that follows would
    // only bring it back to 0 and the bands would stay off.
    d.engine.watchScreen(false);
    d.engine.watchScreen(true);
    EXPECT_TRUE(bandsAfterWindows());

    // What an open editor reads does not depend on whether it was open all along.
    EngineDriver late(48000);
    // Processes the first pass with the screen closed and the second with it open. The result must
    // equal, bit for bit, that of an engine watched throughout, so no band state may depend on the
    // closed stretch.
    late.engine.watchScreen(false);
    late.process(noise);
    late.engine.watchScreen(true);
    late.process(noise);
    EngineDriver always(48000);
    always.process(noise);
    always.process(noise);
    EXPECT_EQ(floatsOf(meterOf(late.engine)["sIn"]), floatsOf(meterOf(always.engine)["sIn"]));
}

// The driver stays in its default Adaptive mode, so this also shows that LEARN takes over the
// noise curve there.
TEST(EngineScreen, WhileLearningTheNoiseCurveIsTheMeanHeardAndTheGainsOpen)
{
    EngineDriver d(48000);
    const double rmsPerChannel = 0.02;
    d.process(whiteNoise(48000, rmsPerChannel, 7));
    d.setSwitch("learn", true);
    d.process(whiteNoise(24000, rmsPerChannel, 8));
    const auto record = meterOf(d.engine);
    EXPECT_TRUE(static_cast<bool>(record["learning"]));
    const auto noise = bandList(record, "sNoise"), gain = bandList(record, "sGain");
    const double refDb = BandMap::refDbFor(2048);
    for (int b = 60; b < 95; b += 5)
    {
        // The power level is -33.98 dB for an RMS of 0.02. Subtracting the reference for a 2048
        // window moves it to the screen's scale, where a full-scale sine reads 0.
        EXPECT_NEAR(noise[b], whiteNoiseLevelDb(rmsPerChannel) - refDb, 1.0) << b;
        EXPECT_NEAR(gain[b], 0.0f, 0.01f) << b;
    }
}

TEST(EngineScreen, ListenShowsTheRemovedPartAsTheOutput)
{
    // Nothing removed: the output curve sits at the bottom of the scale.
    {
        Settings s = defaultSettings();
        s[REDUCTION] = 0.0f;
        EngineDriver d(48000, s);
        d.setSwitch("listen", true);
        d.process(whiteNoise(48000, 0.05, 9));
        // Silence is held at -200 dB before the reference is subtracted, so this value differs
        // from the plain -200 of bands above half the sample rate.
        const float bottom = static_cast<float>(-200.0 - BandMap::refDbFor(2048));
        for (float o : bandList(meterOf(d.engine), "sOut"))
            EXPECT_NEAR(o, bottom, 0.01f);
    }
    // Pure noise at full reduction: nearly everything is removed, so the output reads the input.
    {
        Settings s = defaultSettings();
        // At 40 dB the gain is 0.01, so the removed part is 0.99 of the input, only 0.09 dB below
        // it. That is well inside the 1 dB allowed.
        s[REDUCTION] = 40.0f;
        EngineDriver d(48000, s);
        d.setSwitch("listen", true);
        d.process(whiteNoise(3 * 48000, 0.05, 10));
        const auto record = meterOf(d.engine);
        const auto in = bandList(record, "sIn"), out = bandList(record, "sOut");
        for (int b = 30; b < BANDS; ++b)
            EXPECT_NEAR(out[b], in[b], 1.0) << b;
    }
}

} // namespace
} // namespace denoise::test
