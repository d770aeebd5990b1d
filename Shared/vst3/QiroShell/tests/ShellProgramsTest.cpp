#include "ShellFixture.h"

#include <gtest/gtest.h>

using shelltest::Shell;

namespace
{
// Two programs over the three test parameters; the second leaves Sensitivity and Bypass out.
void addPresets(qiro::PluginDescriptor& d)
{
    d.presets = { { "Soft", { { "reduction", 6.0f }, { "threshold", -3.0f }, { "bypass", 0.0f } } },
                  { "Hard", { { "reduction", 36.0f }, { "nothing", 1.0f } } } };
}

// What the host hears while a program loads.
struct HostListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { changed.push_back(index); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }

    std::vector<int> changed;
    int programChanges = 0;
    int gestures = 0;
};
} // namespace

TEST(ShellPrograms, WithoutPresetsTheOneProgramIsNamedAndLoadingChangesNothing)
{
    Shell s;
    s.set("reduction", 20.0f);
    s.processor.setCurrentProgram(0);
    EXPECT_EQ(s.processor.getNumPrograms(), 1);
    EXPECT_EQ(s.processor.getCurrentProgram(), 0);
    EXPECT_EQ(s.processor.getProgramName(0), juce::String("Default"));
    EXPECT_FLOAT_EQ(s.get("reduction"), 20.0f);
}

TEST(ShellPrograms, PresetsAreListedByName)
{
    Shell s(true, addPresets);
    EXPECT_EQ(s.processor.getNumPrograms(), 2);
    EXPECT_EQ(s.processor.getProgramName(0), juce::String("Soft"));
    EXPECT_EQ(s.processor.getProgramName(1), juce::String("Hard"));
    EXPECT_EQ(s.processor.getProgramName(2), juce::String());
    EXPECT_EQ(s.processor.getProgramName(-1), juce::String());
}

// A program sets every parameter: those it names to its values, the rest to their defaults,
// whatever the user had set before.
TEST(ShellPrograms, LoadingSetsEveryParameter)
{
    struct Case
    {
        int program;
        float reduction, threshold, bypass;
    };
    for (const auto& c : { Case { 0, 6.0f, -3.0f, 0.0f }, Case { 1, 36.0f, 4.0f, 0.0f } })
    {
        SCOPED_TRACE(c.program);
        Shell s(true, addPresets);
        s.set("reduction", 20.0f);
        s.set("threshold", 10.0f);
        s.set("bypass", 1.0f);
        s.processor.setCurrentProgram(c.program);
        EXPECT_EQ(s.processor.getCurrentProgram(), c.program);
        EXPECT_FLOAT_EQ(s.get("reduction"), c.reduction);
        EXPECT_FLOAT_EQ(s.get("threshold"), c.threshold);
        EXPECT_FLOAT_EQ(s.get("bypass"), c.bypass);
    }
}

TEST(ShellPrograms, AnIndexOutsideTheListChangesNothing)
{
    for (int index : { -1, 2, 1000 })
    {
        SCOPED_TRACE(index);
        Shell s(true, addPresets);
        s.processor.setCurrentProgram(1);
        s.set("reduction", 20.0f);
        s.processor.setCurrentProgram(index);
        EXPECT_EQ(s.processor.getCurrentProgram(), 1);
        EXPECT_FLOAT_EQ(s.get("reduction"), 20.0f);
    }
}

// The host is told of each parameter that moves, inside a gesture, and of the program change;
// a parameter already at the program's value is left alone.
TEST(ShellPrograms, TheHostHearsWhatALoadChanges)
{
    Shell s(true, addPresets);
    s.set("reduction", 6.0f);
    s.set("threshold", 10.0f);
    HostListener host;
    s.processor.addListener(&host);
    s.processor.setCurrentProgram(0);
    s.processor.removeListener(&host);
    EXPECT_EQ(host.changed, std::vector<int>({ 1 }));
    EXPECT_EQ(host.gestures, 1);
    EXPECT_EQ(host.programChanges, 1);
}

// What a program set is what the engine is handed with the next block.
TEST(ShellPrograms, TheEngineGetsTheProgramsValues)
{
    Shell s(true, addPresets);
    s.processor.prepareToPlay(48000.0, 64);
    s.processor.setCurrentProgram(1);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    s.processor.processBlock(buffer, midi);
    EXPECT_EQ(s.log->lastParams, std::vector<float>({ 36.0f, 4.0f, 0.0f }));
}
