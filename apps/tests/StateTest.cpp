/*
 * Saves and restores plug-in state through the host, whole and damaged, and checks what survives.
 * The tests take a state from one instance and give it to another, then compare parameter values
 * and, for intact states, the bytes saved again. The local helpers deal in the host's whole state
 * block, while componentState and withComponentState reach the plug-in's own part of it. Value
 * lists follow the plug-in's parameter order: Reduction, Sensitivity, Bypass.
 */
#include "ComponentState.h"
#include "LoadPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using varnhost::HostedPlugin;
using varnhost::loadOrFail;
using varnhost::componentState;
using varnhost::withComponentState;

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
    for (auto* p : plugin.processor().getParameters())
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
const float CHANGED[] = { 0.5f, 22.0f / 30.0f, 1.0f };

void change(HostedPlugin& plugin)
{
    plugin.setNormalised("Reduction", CHANGED[0]);
    plugin.setNormalised("Sensitivity", CHANGED[1]);
    plugin.setNormalised("Bypass", CHANGED[2]);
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
    // The defaults as normalised values; Reduction's 12 dB over a 40 dB range is 0.3.
    expectSameValues(valuesOf(*b), { 0.3f, 16.0f / 30.0f, 0.0f });
    EXPECT_EQ(stateOf(*b), saved);
}

TEST(State, ChangedStateRoundTripsByteForByte)
{
    auto a = loadOrFail();
    auto b = loadOrFail();
    ASSERT_TRUE(a && b);

    ASSERT_TRUE(a->prepare(48000.0, 512));
    change(*a);
    // Eight blocks of 512: the plug-in receives changes with processing, so they are rendered in
    // before the state is saved.
    a->render(varnhost::toneAndNoise(2, 4096, 48000.0), 512);
    expectSameValues(valuesOf(*a), { CHANGED[0], CHANGED[1], CHANGED[2] });

    const auto saved = stateOf(*a);
    restore(*b, saved);
    expectSameValues(valuesOf(*b), valuesOf(*a));
    EXPECT_EQ(stateOf(*b), saved) << "what a restored instance saves differs from what it was given";

    // The plug-in's own block: the framework's binary XML with one PARAM per parameter, values
    // in their own units.
    const auto component = componentState(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    ASSERT_NE(xml, nullptr) << "the component state is not the framework's binary XML";
    EXPECT_TRUE(xml->hasTagName("QIROPLUGIN"));
    // Sensitivity is stored under the id "threshold". Half of Reduction's 40 dB range is written
    // as 20, and Bypass as 1.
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
    // Half a second is processed first, so the restore meets an instance that is already running;
    // it is not prepared again before the second render.
    b->render(input, 256);
    restore(*b, saved);
    const auto output = b->render(input, 256);
    expectSameValues(valuesOf(*b), { CHANGED[0], CHANGED[1], CHANGED[2] });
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

    // As long as the real block, so size alone does not give it away, and from a fixed seed, so
    // each run tries the same bytes.
    juce::MemoryBlock random(component.getSize());
    juce::Random r(5);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = static_cast<char>(r.nextInt(256));

    // Well-formed binary XML, so only the root tag tells it from the plug-in's own.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("OTHERPLUGIN"), foreign);

    // Just the first byte differs from a valid block, which leaves the magic number as the only
    // reason to refuse it.
    juce::MemoryBlock badMagic(component);
    badMagic[0] = 'X';

    struct Case { const char* what; juce::MemoryBlock component; };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "random bytes", random },
        { "first half", juce::MemoryBlock(component.getData(), component.getSize() / 2) },
        { "wrong magic", badMagic },
        { "another product's root", foreign },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new instance per case keeps one bad block from affecting the next. Restoring the good
        // state first moves the values off their defaults, so a reset to defaults would show as a
        // change.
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
