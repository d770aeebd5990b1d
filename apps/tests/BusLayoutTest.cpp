/*
 * Loads the plug-in as a host would and checks its buses: first the default arrangement, then a
 * table of proposed layouts. Each proposal goes to a newly loaded instance, which is then prepared
 * and rendered whatever the answer was, so a refusal is tested by the sound that follows as well
 * as by the return value.
 */
#include "HostedPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using varnhost::HostedPlugin;
using Set = juce::AudioChannelSet;

TEST(Buses, StereoInAndOutByDefault)
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    ASSERT_NE(plugin, nullptr) << problem;
    auto& p = plugin->processor();

    // Asserted rather than expected: the lines below dereference bus 0 of each direction, which
    // does not exist when a count is 0.
    ASSERT_EQ(p.getBusCount(true), 1) << "no side-chain bus is expected";
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_TRUE(p.getBus(true, 0)->isEnabled());
    EXPECT_TRUE(p.getBus(false, 0)->isEnabled());
    EXPECT_EQ(p.getBus(true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), Set::stereo());
}

// A host proposes layouts before it activates the plug-in; a refused one must leave it usable.
TEST(Buses, LayoutsAcceptedAndRefused)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.in.getDescription() + " in, " + c.out.getDescription() + " out").toStdString());
        juce::String problem;
        // A new instance for each case, so that the refused ones start from the stereo default and
        // not from an earlier mono layout.
        auto plugin = HostedPlugin::load(problem);
        ASSERT_NE(plugin, nullptr) << problem;
        auto& p = plugin->processor();

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(p.setBusesLayout(layout), c.accepted);

        // After a refusal the former layout must still hold: stereo in with 5.1 out is turned
        // down, so two output channels are expected, not six.
        const auto expectedOut = c.accepted ? c.out : Set::stereo();
        EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), expectedOut);

        ASSERT_TRUE(plugin->prepare(48000.0, 512));
        const auto input = varnhost::toneAndNoise(plugin->inputChannels(), 48000, 48000.0);
        const auto output = plugin->render(input, 512);
        EXPECT_EQ(output.getNumChannels(), expectedOut.size());
        EXPECT_TRUE(varnhost::allFinite(output));
        EXPECT_GT(varnhost::rmsOf(output, 24000), 0.01f);

        // A mono input feeds both sides of a stereo output.
        if (c.accepted && c.in == Set::mono() && c.out == Set::stereo())
        {
            for (int i = 0; i < output.getNumSamples(); i += 97)
                ASSERT_NEAR(output.getSample(0, i), output.getSample(1, i), 1e-5) << "sample " << i;
        }
    }
}
