#include "ComponentState.h"
#include "HostEdition.h"
#include "LoadPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using varnhost::HostedPlugin;
using varnhost::loadOrFail;
using varnhost::componentState;
using varnhost::withComponentState;
using varnhost::editionUnderTest;

namespace
{
juce::MemoryBlock stateOf(HostedPlugin& plugin)
{
    juce::MemoryBlock block;
    plugin.processor().getStateInformation(block);
    return block;
}

void restore(HostedPlugin& plugin, const juce::MemoryBlock& block)
{
    plugin.processor().setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

std::vector<float> valuesOf(HostedPlugin& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.ownParameters())
        values.push_back(p->getValue());
    return values;
}

// The size check comes first and returns from this helper on a mismatch, so the loop cannot index
// past the end of b.
void expectSameValues(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6) << "parameter " << i;
}

// Reduction 20 dB, Sensitivity 10 dB, Bypass on, as normalised values.
const std::pair<const char*, float> CHANGED[] = { { "Reduction", 0.5f }, { "Sensitivity", 22.0f / 30.0f }, { "Bypass", 1.0f } };

void change(HostedPlugin& plugin)
{
    for (const auto& [name, value] : CHANGED)
        plugin.setNormalised(name, value);
}

// The edition's defaults, normalised, in host order; with `changed`, those of CHANGED replaced.
std::vector<float> expectedValues(bool changed)
{
    std::vector<float> values;
    for (const auto& p : editionUnderTest().parameters)
    {
        values.push_back(p.normalised(p.def));
        if (changed)
            for (const auto& [name, value] : CHANGED)
                if (juce::String(name) == p.name)
                    values.back() = value;
    }
    return values;
}
} // namespace

TEST(State, FreshStateLoadsIntoAFreshInstance)
{
    auto a = loadOrFail();
    auto b = loadOrFail();
    ASSERT_TRUE(a && b);

    const auto saved = stateOf(*a);
    ASSERT_GT(saved.getSize(), 0u);
    restore(*b, saved);
    expectSameValues(valuesOf(*b), expectedValues(false));
    EXPECT_EQ(stateOf(*b), saved);
}

TEST(State, ChangedStateRoundTripsByteForByte)
{
    auto a = loadOrFail();
    auto b = loadOrFail();
    ASSERT_TRUE(a && b);

    ASSERT_TRUE(a->prepare(48000.0, 512));
    change(*a);
    a->render(varnhost::toneAndNoise(2, 4096, 48000.0), 512);
    expectSameValues(valuesOf(*a), expectedValues(true));

    const auto saved = stateOf(*a);
    restore(*b, saved);
    expectSameValues(valuesOf(*b), valuesOf(*a));
    EXPECT_EQ(stateOf(*b), saved) << "what a restored instance saves differs from what it was given";

    // The plug-in's own block: the framework's binary XML with one PARAM per parameter, values
    // in their own units.
    const auto component = componentState(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    ASSERT_NE(xml, nullptr) << "the component state is not the framework's binary XML";
    EXPECT_TRUE(xml->hasTagName(editionUnderTest().stateRoot));
    const std::pair<const char*, double> stored[] = { { "reduction", 20.0 }, { "threshold", 10.0 }, { "bypass", 1.0 } };
    for (const auto& [id, value] : stored)
    {
        auto* param = xml->getChildByAttribute("id", id);
        ASSERT_NE(param, nullptr) << id;
        EXPECT_NEAR(param->getDoubleAttribute("value"), value, 1e-4) << id;
    }
}

TEST(State, LoadingWhileRunningTakesEffect)
{
    auto a = loadOrFail();
    auto b = loadOrFail();
    ASSERT_TRUE(a && b);
    change(*a);
    const auto saved = stateOf(*a);

    ASSERT_TRUE(b->prepare(44100.0, 256));
    const auto input = varnhost::toneAndNoise(2, 22050, 44100.0);
    b->render(input, 256);
    restore(*b, saved);
    const auto output = b->render(input, 256);
    expectSameValues(valuesOf(*b), expectedValues(true));
    EXPECT_TRUE(varnhost::allFinite(output));
}

// A damaged or foreign block must be ignored: the instance keeps what it had and keeps working.
TEST(State, DamagedOrForeignStatesAreIgnored)
{
    auto a = loadOrFail();
    ASSERT_NE(a, nullptr);
    change(*a);
    const auto good = stateOf(*a);
    const auto component = componentState(good);
    ASSERT_GT(component.getSize(), 16u);

    juce::MemoryBlock random(component.getSize());
    juce::Random r(5);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = static_cast<char>(r.nextInt(256));

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("OTHERPLUGIN"), foreign);

    // The other edition's block with every parameter at its far end: the same format, another
    // product.
    juce::MemoryBlock otherEdition;
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(component.getData(), (int) component.getSize());
        ASSERT_NE(xml, nullptr);
        xml->setTagName(editionUnderTest().other().stateRoot);
        for (auto* param : xml->getChildIterator())
            param->setAttribute("value", 1.0);
        juce::AudioProcessor::copyXmlToBinary(*xml, otherEdition);
    }

    juce::MemoryBlock badMagic(component);
    badMagic[0] = 'X';

    struct Case
    {
        const char* what;
        juce::MemoryBlock component;
    };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "random bytes", random },
        { "first half", juce::MemoryBlock(component.getData(), component.getSize() / 2) },
        { "wrong magic", badMagic },
        { "another product's root", foreign },
        { "the other edition's state", otherEdition },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto b = loadOrFail();
        ASSERT_NE(b, nullptr);
        restore(*b, good);
        const auto before = valuesOf(*b);

        restore(*b, withComponentState(good, c.component));
        expectSameValues(valuesOf(*b), before);

        ASSERT_TRUE(b->prepare(48000.0, 512));
        const auto output = b->render(varnhost::toneAndNoise(2, 9600, 48000.0), 512);
        EXPECT_TRUE(varnhost::allFinite(output));
    }
}

namespace
{
// A noise profile's text as the engine keeps it: 2049 levels in dB, all the same, at 48 kHz.
juce::String flatProfile(const char* level)
{
    juce::StringArray fields { "qiroprof1", "48000.00" };
    for (int i = 0; i < 2049; ++i)
        fields.add(level);
    return fields.joinIntoString(" ");
}

// The block `state` with the engine's text replaced.
juce::MemoryBlock withEngineText(const juce::MemoryBlock& state, const juce::String& text)
{
    const auto component = componentState(state);
    auto xml = juce::AudioProcessor::getXmlFromBinary(component.getData(), (int) component.getSize());
    if (xml == nullptr)
        return {};
    xml->setAttribute("eng", text);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*xml, changed);
    return withComponentState(state, changed);
}

juce::String engineTextOf(HostedPlugin& plugin)
{
    return varnhost::engineTextOf(stateOf(plugin));
}
} // namespace

// A project keeps the instance's noise profile: it comes back with the state, into the next
// project's save, and an empty one clears it.
TEST(State, NoiseProfileRoundTripsAndAnEmptyOneClearsIt)
{
    auto a = loadOrFail();
    auto b = loadOrFail();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(engineTextOf(*a), "");

    const auto profile = flatProfile("-61.25");
    restore(*a, withEngineText(stateOf(*a), profile));
    EXPECT_EQ(engineTextOf(*a), profile);
    ASSERT_TRUE(a->prepare(48000.0, 512));
    a->render(varnhost::toneAndNoise(2, 9600, 48000.0), 512);
    EXPECT_EQ(engineTextOf(*a), profile) << "running must not lose the profile";

    restore(*b, stateOf(*a));
    EXPECT_EQ(engineTextOf(*b), profile);
    EXPECT_EQ(stateOf(*b), stateOf(*a));

    restore(*b, withEngineText(stateOf(*b), ""));
    EXPECT_EQ(engineTextOf(*b), "");
}

// Learned noise (the full edition's Noise choice) works from the profile the instance holds:
// a profile far below the signal leaves steady noise as it is, one far above it takes the full
// reduction off; Adaptive ignores the profile.
TEST(State, LearnedNoiseUsesTheProfileTheStateHolds)
{
    const auto* noise = editionUnderTest().find("Noise");
    if (noise == nullptr)
        GTEST_SKIP() << "this edition holds its noise estimate at Adaptive";

    const double rate = 48000.0;
    const int length = (int) (2 * rate), from = (int) rate;
    juce::AudioBuffer<float> hiss(2, length);
    juce::Random random(11);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            hiss.setSample(c, i, 0.1f * (2.0f * random.nextFloat() - 1.0f));

    // change: output level against input over the second second, in dB.
    struct Case
    {
        const char* what;
        const char* mode;
        const char* level;
        float change;
    };
    const Case cases[] = {
        { "learned, profile far below", "Learned", "-200.00", 0.0f },
        { "learned, profile far above", "Learned", "60.00", -20.0f },
        { "adaptive, profile far below", "Adaptive", "-200.00", -20.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plugin = loadOrFail();
        ASSERT_NE(plugin, nullptr);
        restore(*plugin, withEngineText(stateOf(*plugin), flatProfile(c.level)));
        plugin->setNormalised("Reduction", 0.5f); // 20 dB
        plugin->setNormalised("Noise", noise->normalised(juce::String(c.mode) == "Learned" ? 0.0f : 1.0f));
        ASSERT_EQ(plugin->parameter("Noise")->getCurrentValueAsText(), c.mode);
        ASSERT_TRUE(plugin->prepare(rate, 512));

        const auto out = plugin->render(hiss, 512);
        const float change = juce::Decibels::gainToDecibels(varnhost::rmsOf(out, from) / varnhost::rmsOf(hiss, from));
        EXPECT_NEAR(change, c.change, 1.5f);
    }
}
