/*
 * Follows a learned noise profile through saving and loading. One processor learns from generated
 * noise between two switch messages, its state is saved as a host would save it, and a processor
 * then loads that state. The tests compare the engine's own text, the parameters and the meter
 * record, which tells whether a profile is in use.
 */
#include "denoise/Plugin.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

// Takes the value in the parameter's own units, such as 20 dB, and converts it to the 0 to 1 form
// that hosts send.
void setPlain(qiro::ShellProcessor& p, const char* id, float plain)
{
    auto* param = p.parameterTree.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(plain));
}

float plainOf(qiro::ShellProcessor& p, const char* id)
{
    return p.parameterTree.getRawParameterValue(id)->load();
}

// Builds the same kind of message object the engine takes for any switch: type "set", the key
// under "k", the value under "v".
void sendSwitch(qiro::ShellProcessor& p, const char* key, bool on)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty("type", "set");
    o->setProperty("k", key);
    o->setProperty("v", on);
    p.engine->receive(juce::var(o.get()));
}

// Blocks of white noise through the processor's processBlock, as a host would send them.
void playNoise(qiro::ShellProcessor& p, double seconds, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, 0.02f);
    juce::AudioBuffer<float> buf(2, 512);
    juce::MidiBuffer midi;
    // Whole blocks only, counted at 48 kHz whatever rate was prepared: 1.0 s gives 94 blocks, 0.05
    // s gives 5 and 0.01 s gives a single one.
    for (int done = 0; done < static_cast<int>(seconds * 48000.0); done += 512)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buf.setSample(c, i, g(rng));
        p.processBlock(buf, midi);
    }
}

bool profileInUse(qiro::ShellProcessor& p)
{
    juce::DynamicObject::Ptr record = new juce::DynamicObject();
    p.engine->meter(*record);
    // A record without "prof" yields a void var, which reads as false.
    return static_cast<bool>(record->getProperty("prof"));
}

} // namespace

TEST(ProductState, ALearnedProfileAndTheParametersComeBackInAnotherProcessor)
{
    qiro::ShellProcessor a;
    a.prepareToPlay(48000.0, 512);
    setPlain(a, "reduction", 20.0f);
    setPlain(a, "threshold", -3.0f);
    sendSwitch(a, "learn", true);
    playNoise(a, 1.0, 1);
    sendSwitch(a, "learn", false);
    playNoise(a, 0.05, 2);

    juce::MemoryBlock block;
    a.getStateInformation(block);
    const auto text = a.engine->stateText();
    // The tag and the sample rate are the first two tokens, which leaves 2049 for the rest.
    ASSERT_EQ(juce::StringArray::fromTokens(text, " ", "").size(), 2051);
    EXPECT_TRUE(text.startsWith("qiroprof1 48000.00 "));

    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("eng"), text);

    qiro::ShellProcessor b;
    b.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(b.engine->stateText(), text);
    EXPECT_FLOAT_EQ(plainOf(b, "reduction"), 20.0f);
    EXPECT_FLOAT_EQ(plainOf(b, "threshold"), -3.0f);
    EXPECT_FLOAT_EQ(plainOf(b, "bypass"), 0.0f);

    // Loaded before the stream starts, the profile is in use from the first block.
    b.prepareToPlay(96000.0, 512);
    playNoise(b, 0.01, 3);
    EXPECT_TRUE(profileInUse(b));
    // The text still names 48000.00 although this stream runs at 96 kHz: playing at another rate
    // must not rewrite the stored profile.
    EXPECT_EQ(b.engine->stateText(), text);
}

TEST(ProductState, AStateWithoutAProfileClearsTheOneInUse)
{
    qiro::ShellProcessor fresh, a;
    juce::MemoryBlock empty;
    // Nothing was learned here, so this state carries parameters but no profile.
    fresh.getStateInformation(empty);

    a.prepareToPlay(48000.0, 512);
    sendSwitch(a, "learn", true);
    playNoise(a, 1.0, 4);
    sendSwitch(a, "learn", false);
    playNoise(a, 0.05, 5);
    ASSERT_TRUE(a.engine->stateText().isNotEmpty());

    a.setStateInformation(empty.getData(), static_cast<int>(empty.getSize()));
    EXPECT_TRUE(a.engine->stateText().isEmpty());
    // One block is processed before asking the meter, so the answer describes the engine after it
    // has run with the cleared state.
    playNoise(a, 0.01, 6);
    EXPECT_FALSE(profileInUse(a));
}
