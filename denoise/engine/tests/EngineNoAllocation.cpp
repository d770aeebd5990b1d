/*
 * Runs the engine through LEARN, profile changes, LISTEN, a quality change and screen reports, and
 * counts allocations, frees and locks made inside process(). Each block first performs any
 * message-side call due at that block number, then switches the watch on for the process() call
 * alone. The counts are summed over the run and checked once at the end, after a check beforehand
 * that the watch does notice an allocation.
 */
#include "EngineReport.h"
#include "tests/support/AudioThreadWatch.h"

#include <gtest/gtest.h>

namespace denoise::test
{
namespace
{

TEST(EngineRealTime, LearnProfilesListenAndScreenDataAllocateNothingOnTheAudioPath)
{
    Settings s = defaultSettings();
    s[MODE] = 0.0f;
    EngineDriver d(48000.0, s);
    const Stereo noise = whiteNoise(1 << 16, 0.02, 51);
    juce::AudioBuffer<float> buf(2, 512);
    const auto play = [&](int block) {
        // Wraps after 120 blocks. The highest sample used is 120 * 512 = 61440, inside the 65536
        // samples of noise.
        const size_t off = static_cast<size_t>(block % 120) * 512;
        std::copy_n(noise.L.data() + off, 512, buf.getWritePointer(0));
        std::copy_n(noise.R.data() + off, 512, buf.getWritePointer(1));
        // Passes the local settings s rather than d.settings, so the later change to s[QUALITY]
        // reaches the engine directly.
        d.engine.process(buf, s.data(), d.host);
    };
    for (int block = 0; block < 20; ++block)
        play(block);

    // Shows that the counter works before zeros are trusted: building a string on the heap must
    // register, or the final checks would pass without proving anything.
    rt::startWatching();
    juce::String("long enough to need memory of its own").hashCode();
    ASSERT_GT(rt::stopWatching().allocations, 0);

    // Message-side calls run between blocks, unwatched: only the audio path is counted.
    juce::String learned;
    rt::Tally seen;
    for (int block = 0; block < 600; ++block)
    {
        {
            // LEARN covers blocks 10 and 11 only, so it ends with too few windows and takes the
            // path that posts an empty result.
            if (block == 10)
                d.setSwitch("learn", true);
            if (block == 12)
                d.setSwitch("learn", false); // empty
            // Blocks 20 to 149 give 130 windows, or 1.39 s. That is enough for a profile, and just
            // over the 128 windows after which stretches are joined.
            if (block == 20)
                d.setSwitch("learn", true);
            if (block == 150)
                d.setSwitch("learn", false); // learned
            if (block == 160)
                learned = d.engine.stateText();
            if (block == 200)
                d.engine.receive(profileMessage(flatProfile(-60.0f), 44100.0));
            if (block == 250)
                d.engine.restoreText({});
            if (block == 300)
                d.setSwitch("listen", true);
            if (block == 400)
                d.setSwitch("listen", false);
            if (block == 450)
                s[QUALITY] = 2.0f;
            // Reports are collected at an interval that does not line up with the events above, so
            // blocks run both with and without fresh data waiting to be fetched.
            if (block % 7 == 0)
                meterOf(d.engine);
        }
        rt::startWatching();
        play(block);
        // Stops the watch before adding up, so that only play() falls between start and stop.
        const auto tally = rt::stopWatching();
        seen.allocations += tally.allocations;
        seen.frees += tally.frees;
        seen.locks += tally.locks;
    }
    EXPECT_EQ(seen.allocations, 0);
    EXPECT_EQ(seen.frees, 0);
    EXPECT_EQ(seen.locks, 0);

    // The LEARN above really made a profile.
    EXPECT_EQ(juce::StringArray::fromTokens(learned, " ", "").size(), 2051);
}

} // namespace
} // namespace denoise::test
