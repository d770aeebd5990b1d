// The LV2 bundle through JUCE's own LV2 hosting, side by side with the VST3: a host that loads
// either must find the same product, the same parameters, latency and state, and the same sound.

#include "EditorStress.h"
#include "FaceWheel.h"
#include "HostEdition.h"
#include "MessageLoop.h"
#include "LoadPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

using varnhost::HostedPlugin;
using varnhost::loadOrFail;

namespace
{
// Built on first use and kept for the whole process. The scan and each load go through this one
// object, so the bundles found by the search are still known to it when an instance is created.
juce::LV2PluginFormat& lv2Format()
{
    static juce::LV2PluginFormat format;
    return format;
}

const juce::PluginDescription* lv2Description()
{
    static const auto found = [] {
        std::unique_ptr<juce::PluginDescription> result;
        juce::FileSearchPath folders;
        folders.add(juce::File(VARN_LV2_FOLDER));
        folders.add(juce::File(VARN_LV2_FULL_FOLDER));
        lv2Format().searchPathsForPlugins(folders, true, false);
        juce::OwnedArray<juce::PluginDescription> types;
        lv2Format().findAllTypesForFile(types, varnhost::editionUnderTest().lv2Uri);
        if (!types.isEmpty())
            result = std::make_unique<juce::PluginDescription>(*types[0]);
        return result;
    }();
    return found.get();
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    const auto* description = lv2Description();
    EXPECT_NE(description, nullptr) << "JUCE's LV2 format does not find " << varnhost::editionUnderTest().lv2Uri
                                    << " in " << VARN_LV2_FOLDER << " or " << VARN_LV2_FULL_FOLDER;
    if (description == nullptr)
        return {};
    juce::String error;
    auto instance = lv2Format().createInstanceFromDescription(*description, 48000.0, 512, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// An instance prepared for 48 kHz and blocks of 512, for the cases that open its window.
std::unique_ptr<juce::AudioPluginInstance> loadPreparedLv2()
{
    auto instance = loadLv2();
    if (instance != nullptr)
        instance->prepareToPlay(48000.0, 512);
    return instance;
}

// Works in place on a copy of the input, so the result has the input's channels and length. The
// processor must already be prepared for this block size, and block must be above zero or the loop
// would not advance. The last block is cut to what remains: 4800 samples in blocks of 512 make
// nine full blocks and one of 192.
juce::AudioBuffer<float> renderThrough(juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                       int block)
{
    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < input.getNumSamples(); pos += block)
    {
        const int n = std::min(block, input.getNumSamples() - pos);
        // Refers to output's own samples from pos on, so what processBlock writes lands directly
        // in the result.
        juce::AudioBuffer<float> view(output.getArrayOfWritePointers(), output.getNumChannels(), pos, n);
        processor.processBlock(view, midi);
    }
    return output;
}

juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

TEST(Lv2Format, ListsTheProductAsTheVst3Does)
{
    const auto* lv2 = lv2Description();
    ASSERT_NE(lv2, nullptr);
    const auto& vst3 = varnhost::scanBundle();
    ASSERT_FALSE(vst3.types.isEmpty()) << vst3.problem;

    EXPECT_EQ(lv2->pluginFormatName, "LV2");
    EXPECT_EQ(lv2->fileOrIdentifier, varnhost::editionUnderTest().lv2Uri);
    EXPECT_EQ(lv2->name, vst3.types[0]->name);
    EXPECT_EQ(lv2->manufacturerName, "Qiro Audios");
    EXPECT_FALSE(lv2->isInstrument);
    EXPECT_EQ(lv2->numInputChannels, 2);
    EXPECT_EQ(lv2->numOutputChannels, 2);
}

// JUCE's LV2 host adds the plug-in's "enabled" port as a bypass of its own; the plug-in's own
// parameters are the rest, found by name (the host orders them by their URIs).
juce::AudioProcessorParameter* lv2Parameter(juce::AudioPluginInstance& lv2, const juce::String& name)
{
    for (auto* p : lv2.getParameters())
        if (p != lv2.getBypassParameter() && p->getName(100) == name)
            return p;
    return nullptr;
}

} // namespace

TEST(Lv2Format, ParametersMatchTheVst3s)
{
    auto lv2 = loadLv2();
    auto vst3 = loadOrFail();
    ASSERT_TRUE(lv2 && vst3);

    // The LV2 host lists no program parameter; programs are LV2 presets there.
    const auto theirs = vst3->ownParameters();
    EXPECT_EQ(lv2->getParameters().size(), theirs.size() + 1);
    EXPECT_NE(lv2->getBypassParameter(), nullptr) << "the host's bypass reaches the plug-in's";
    for (auto* vst3Parameter : theirs)
    {
        const auto name = vst3Parameter->getName(100);
        SCOPED_TRACE(name.toStdString());
        auto* ours = lv2Parameter(*lv2, name);
        ASSERT_NE(ours, nullptr);
        const auto* expected = varnhost::editionUnderTest().find(name);
        ASSERT_NE(expected, nullptr);
        if (expected->curve != varnhost::ExpectedParameter::Curve::Square)
        {
            EXPECT_NEAR(ours->getDefaultValue(), vst3Parameter->getDefaultValue(), 1e-6);
            EXPECT_NEAR(ours->getValue(), vst3Parameter->getValue(), 1e-6);
            // The LV2 host shows values in the parameter's own unit, from the range it read.
            for (const float at : { 0.0f, 0.25f, 1.0f })
                EXPECT_NEAR(ours->getText(at, 100).getFloatValue(), vst3Parameter->getText(at, 100).getFloatValue(),
                            1e-4)
                    << "at " << at;
            continue;
        }
        // The LV2 host spreads a port's range linearly over its positions; where the plug-in maps
        // the range otherwise, the two hosts agree on the values, not on the positions.
        const auto valueAt = [](juce::AudioProcessorParameter* p, float at) { return p->getText(at, 100).getFloatValue(); };
        EXPECT_NEAR(valueAt(ours, ours->getDefaultValue()), expected->def, 1e-3);
        EXPECT_NEAR(valueAt(vst3Parameter, vst3Parameter->getDefaultValue()), expected->def, 1e-3);
        EXPECT_NEAR(valueAt(ours, ours->getValue()), valueAt(vst3Parameter, vst3Parameter->getValue()), 1e-3);
        for (const float at : { 0.0f, 0.25f, 1.0f })
        {
            const auto shown = ours->getText(at, 100);
            EXPECT_NEAR(valueAt(vst3Parameter, vst3Parameter->getValueForText(shown)), shown.getFloatValue(), 0.01f)
                << "at " << at << ", shown as " << shown;
        }
    }
}

TEST(Lv2Format, LatencySoundAndStateMatchTheVst3s)
{
    auto lv2 = loadLv2();
    auto vst3 = loadOrFail();
    ASSERT_TRUE(lv2 && vst3);

    // Settings away from the defaults, set alike in both once they play (JUCE's LV2 host starts a
    // new instance from its saved port values when it prepares, so a value set before that is
    // lost on its side).
    ASSERT_TRUE(vst3->prepare(48000.0, 512));
    lv2->prepareToPlay(48000.0, 512);
    for (const auto& [name, value] : { std::pair<const char*, float> { "Reduction", 0.5f }, { "Sensitivity", 0.3f } })
    {
        vst3->setNormalised(name, value);
        if (auto* p = lv2Parameter(*lv2, name))
            p->setValueNotifyingHost(value);
    }

    const auto input = varnhost::toneAndNoise(2, 48000, 48000.0);
    const auto fromVst3 = vst3->render(input, 512);
    const auto fromLv2 = renderThrough(*lv2, input, 512);
    EXPECT_EQ(lv2->getLatencySamples(), 2048);
    EXPECT_EQ(lv2->getLatencySamples(), vst3->processor().getLatencySamples());

    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            worst = std::max(worst, std::abs(fromLv2.getSample(c, i) - fromVst3.getSample(c, i)));
    EXPECT_LE(worst, 1e-6f);
    EXPECT_GT(varnhost::rmsOf(fromLv2, 4096), 0.01f) << "the LV2 put out sound";
    std::cout << "largest difference between the LV2 and the VST3: " << worst << "\n";

    const auto saved = stateOf(*lv2);
    auto second = loadLv2();
    ASSERT_NE(second, nullptr);
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(stateOf(*second), saved) << "a second instance saves what it was given";

    // The host learns the restored values from the plug-in's messages during processing.
    second->prepareToPlay(48000.0, 512);
    const auto fromSecond = renderThrough(*second, input, 512);
    float apart = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            apart = std::max(apart, std::abs(fromSecond.getSample(c, i) - fromLv2.getSample(c, i)));
    EXPECT_EQ(apart, 0.0f) << "the restored instance sounds as the saved one did";
    EXPECT_NEAR(lv2Parameter(*second, "Reduction")->getValue(), 0.5f, 1e-6);
    EXPECT_NEAR(lv2Parameter(*second, "Sensitivity")->getValue(), 0.3f, 1e-6);
}

// The plug-in's own LV2 UI (the same editor) embedded by JUCE's LV2 host, under a display.
TEST(Editor, Lv2UiOpensAndClosesWhileAudioRuns)
{
    if (!varnhost::editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    auto lv2 = loadPreparedLv2();
    ASSERT_NE(lv2, nullptr);
    ASSERT_TRUE(lv2->hasEditor());

    const auto input = varnhost::toneAndNoise(2, 4800, 48000.0);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(lv2->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        for (int i = 0; i < 20; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            EXPECT_TRUE(varnhost::allFinite(renderThrough(*lv2, input, 512)));
        }
        EXPECT_GT(editor->getWidth(), 0);
        editor->setVisible(false);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    EXPECT_TRUE(varnhost::allFinite(renderThrough(*lv2, input, 512)));
    EXPECT_GT(stateOf(*lv2).getSize(), 0u);
}

// A knob turned on the face changes the plug-in's parameter inside the plug-in; its window writes
// the change to the control port, which is how an LV2 host hears of it.
TEST(Editor, Lv2FaceTurnReachesTheHostsControl)
{
    if (!varnhost::editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    auto lv2 = loadPreparedLv2();
    ASSERT_NE(lv2, nullptr);
    auto* reduction = lv2Parameter(*lv2, "Reduction");
    ASSERT_NE(reduction, nullptr);
    const float untouched = reduction->getValue();

    std::unique_ptr<juce::AudioProcessorEditor> editor(lv2->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    const auto input = varnhost::toneAndNoise(2, 512, 48000.0);
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (reduction->getValue() == untouched && juce::Time::getMillisecondCounter() < deadline)
    {
        varnhost::wheelOverReduction(*editor);
        varnhost::runMessageLoop(500);
        renderThrough(*lv2, input, 512);
    }
    EXPECT_GT(reduction->getValue(), untouched) << "the face's turn did not reach the host's control";
    editor.reset();
    varnhost::runMessageLoop(300);
}

// The window opened and closed again and again while the host automates the plug-in and turns
// its controls: LV2 hosts call the plug-in's parameter listeners from the audio thread.
TEST(EditorStress, Lv2UiWhileAutomated)
{
    if (!varnhost::editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    auto lv2 = loadPreparedLv2();
    ASSERT_NE(lv2, nullptr);
    const int blocks = varnhost::openAndCloseWhileAutomated(*lv2, varnhost::stressCycles());
    EXPECT_GT(blocks, 0);
    std::cout << "blocks processed meanwhile: " << blocks << "\n";
    EXPECT_TRUE(varnhost::allFinite(renderThrough(*lv2, varnhost::toneAndNoise(2, 4800, 48000.0), 512)));
}
