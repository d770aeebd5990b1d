// LEARN as a user gives it in a host: the full face's button pressed while the noise plays alone
// and pressed again to end, through the real web view and bridge; the profile it teaches is kept
// in the state and is what Learned noise then works from.
#include "ComponentState.h"
#include "FaceWheel.h"
#include "HostEdition.h"
#include "LoadPlugin.h"
#include "MessageLoop.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

using varnhost::HostedPlugin;

namespace
{
constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;

// The noise the tone and noise signal carries: white, 0.05 at most.
juce::AudioBuffer<float> hiss(int length, int seed)
{
    juce::AudioBuffer<float> buffer(2, length);
    juce::Random random(seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, 0.05f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Plays the noise block by block for about `ms` of the host's time, letting the page's events
// through between blocks.
void playFor(HostedPlugin& plugin, const juce::AudioBuffer<float>& noise, int ms)
{
    static int position = 0;
    juce::AudioBuffer<float> block(2, BLOCK);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
    {
        position = (position + BLOCK) % (noise.getNumSamples() - BLOCK);
        for (int c = 0; c < 2; ++c)
            block.copyFrom(c, 0, noise, c, position, BLOCK);
        plugin.render(block, BLOCK);
        varnhost::runMessageLoop(8);
    }
}

juce::String engineText(HostedPlugin& plugin)
{
    juce::MemoryBlock state;
    plugin.processor().getStateInformation(state);
    return varnhost::engineTextOf(state);
}
} // namespace

TEST(Editor, LearnOnTheFaceTeachesTheProfileLearnedNoiseUses)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "the Windows edition shows the plain editor, without the page";
#endif
    if (!varnhost::editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    const auto* noiseChoice = varnhost::editionUnderTest().find("Noise");
    if (noiseChoice == nullptr)
        GTEST_SKIP() << "this edition has no LEARN on its face";

    auto plugin = varnhost::loadOrFail();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->prepare(RATE, BLOCK));
    plugin->setNormalised("Noise", noiseChoice->normalised(0.0f)); // Learned
    plugin->setNormalised("Reduction", 0.5f);                      // 20 dB
    const auto noise = hiss((int) RATE, 5);
    ASSERT_TRUE(engineText(*plugin).isEmpty());

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->processor().createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        // The page takes a moment to start and ignores a press before its first snapshot: press,
        // let the noise play, press again, until the instance holds a profile.
        const auto deadline = juce::Time::getMillisecondCounter() + 40000;
        while (engineText(*plugin).isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        {
            playFor(*plugin, noise, 1500);
            varnhost::clickOnLearn(*editor);
            playFor(*plugin, noise, 1500);
            varnhost::clickOnLearn(*editor);
            playFor(*plugin, noise, 500);
        }
    }
    varnhost::runMessageLoop(300);

    const auto profile = engineText(*plugin);
    ASSERT_FALSE(profile.isEmpty()) << "LEARN on the face taught the instance no profile";
    EXPECT_EQ(juce::StringArray::fromTokens(profile, " ", "").size(), 2051);

    // The noise alone comes down by the reduction; a tone well above it keeps its level.
    ASSERT_TRUE(plugin->prepare(RATE, BLOCK));
    const int length = (int) (2 * RATE), from = (int) RATE;
    const auto quiet = hiss(length, 9);
    const auto lowered = plugin->render(quiet, BLOCK);
    EXPECT_NEAR(juce::Decibels::gainToDecibels(varnhost::rmsOf(lowered, from) / varnhost::rmsOf(quiet, from)), -20.0f, 2.0f);

    ASSERT_TRUE(plugin->prepare(RATE, BLOCK));
    const int latency = plugin->processor().getLatencySamples();
    const auto tone = varnhost::toneAndNoise(2, length, RATE);
    const auto kept = plugin->render(tone, BLOCK);
    const float in = varnhost::toneLevel(tone, from - latency, length - latency, RATE);
    const float out = varnhost::toneLevel(kept, from, length, RATE);
    EXPECT_NEAR(juce::Decibels::gainToDecibels(out / in), 0.0f, 1.0f);
}
