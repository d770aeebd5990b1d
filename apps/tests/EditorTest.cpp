#include "LoadPlugin.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

using varnhost::HostedPlugin;

// On a hosted VST3 instance even hasEditor() creates the plug-in's view, and a web view without
// a display takes the host down; so this runs only when asked for, under a display.
bool varnhost::editorRunRequested()
{
    const char* wanted = std::getenv("VARN_HOST_EDITOR");
    if (wanted == nullptr || std::atoi(wanted) != 1)
        return false;
#if JUCE_WINDOWS
    return true; // the plain editor, in whatever window system there is
#else
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0;
#endif
}

using varnhost::editorRunRequested;

namespace
{
void runMessageLoop(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Opens the editor in a desktop window, keeps audio running while it is up, closes it and checks
// the instance carries on.
void openRunAndClose(HostedPlugin& plugin)
{
    auto& p = plugin.processor();
    const auto input = varnhost::toneAndNoise(2, 4800, 48000.0);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
        EXPECT_NE(editor, nullptr);
        if (editor == nullptr)
            return;
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);

        for (int i = 0; i < 20; ++i)
        {
            runMessageLoop(50);
            EXPECT_TRUE(varnhost::allFinite(plugin.render(input, 512)));
        }
        EXPECT_GT(editor->getWidth(), 0);
        editor->setVisible(false);
    }
    runMessageLoop(300);

    EXPECT_TRUE(varnhost::allFinite(plugin.render(input, 512)));
    juce::MemoryBlock state;
    p.getStateInformation(state);
    EXPECT_GT(state.getSize(), 0u);
}

std::unique_ptr<HostedPlugin> loadPrepared()
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    EXPECT_NE(plugin, nullptr) << problem;
    if (plugin != nullptr)
    {
        EXPECT_TRUE(plugin->prepare(48000.0, 512));
    }
    return plugin;
}
} // namespace

TEST(Editor, OpensAndClosesWhileAudioRuns)
{
    if (! editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    auto plugin = loadPrepared();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->processor().hasEditor());
    openRunAndClose(*plugin);
}

