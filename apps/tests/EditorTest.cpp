#include "HostedPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

using varnhost::HostedPlugin;

namespace
{
// On a hosted VST3 instance even hasEditor() creates the plug-in's view, and a web view without
// a display takes the host down; so this runs only when asked for, under a display.
bool editorRunRequested()
{
    const char* display = std::getenv("DISPLAY");
    const char* wanted = std::getenv("VARN_HOST_EDITOR");
    return display != nullptr && *display != 0 && wanted != nullptr && std::atoi(wanted) == 1;
}

void runMessageLoop(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}
} // namespace

TEST(Editor, OpensAtTheFaceSizeAndClosesCleanly)
{
    if (! editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";

    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    ASSERT_NE(plugin, nullptr) << problem;
    auto& p = plugin->processor();
    ASSERT_TRUE(plugin->prepare(48000.0, 512));
    ASSERT_TRUE(p.hasEditor());

    const auto input = varnhost::toneAndNoise(2, 4800, 48000.0);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);

        // Audio keeps flowing while the window is up, as in a host.
        for (int i = 0; i < 20; ++i)
        {
            runMessageLoop(50);
            EXPECT_TRUE(varnhost::allFinite(plugin->render(input, 512)));
        }

        // A 1280 by 800 screen has room for the 900 by 560 face at its own size.
        EXPECT_EQ(editor->getWidth(), 900);
        EXPECT_EQ(editor->getHeight(), 560);
        editor->setVisible(false);
    }
    runMessageLoop(300);

    EXPECT_TRUE(varnhost::allFinite(plugin->render(input, 512)));
    juce::MemoryBlock state;
    p.getStateInformation(state);
    EXPECT_GT(state.getSize(), 0u);
}
