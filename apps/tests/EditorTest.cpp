#include "EditorStress.h"
#include "FaceWheel.h"
#include "LoadPlugin.h"
#include "MessageLoop.h"
#include "ProcessCpu.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
using varnhost::runMessageLoop;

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

int cpuSeconds()
{
    const char* env = std::getenv("QIRO_CPU_SECONDS");
    return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 10;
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
    if (!editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    auto plugin = loadPrepared();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->processor().hasEditor());
    openRunAndClose(*plugin);
}

// The real web view: the face is served from inside the bundle, a wheel turn over its Reduction
// knob reaches the host's parameter through the bridge, and the open window costs little CPU
// without audio.
TEST(Editor, PageLoadsAndTalksBackThroughTheBridge)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "the Windows edition shows the plain editor, without the page";
#endif
    if (!editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    auto plugin = loadPrepared();
    ASSERT_NE(plugin, nullptr);
    auto& p = plugin->processor();
    auto* reduction = plugin->parameter("Reduction");
    ASSERT_NE(reduction, nullptr);
    const float untouched = reduction->getValue();

    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);

    // The page takes a moment to start and sends nothing before its first snapshot: turn until
    // the host sees the change.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (reduction->getValue() == untouched && juce::Time::getMillisecondCounter() < deadline)
    {
        varnhost::wheelOverReduction(*editor);
        runMessageLoop(500);
    }
    EXPECT_GT(reduction->getValue(), untouched) << "the face did not reach the parameter through the bridge";

    // The window at rest: the fog the turn set moving settles first.
    runMessageLoop(2000);
    const int seconds = cpuSeconds();
    const double before = varnhost::treeCpuSeconds();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop(seconds * 1000);
    const double share = 100.0 * (varnhost::treeCpuSeconds() - before) / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    std::printf("open editor, no audio: %.2f %% of one core over %d s (host, plug-in and web view processes)\n", share, seconds);
    // About 3 % here at rest (1 % of it the host's own timer thread); a spinning thread costs a whole core, and a face that draws every
    // display frame at rest, or a page fed thirty snapshots a second that say nothing new, costs
    // well over 10 % again. The bound leaves room for a loaded two-core machine.
    EXPECT_LT(share, 12.0);

    editor.reset();
    runMessageLoop(300);
}

TEST(EditorStress, Vst3EditorWhileAutomated)
{
    if (!editorRunRequested())
        GTEST_SKIP() << "set VARN_HOST_EDITOR=1 and run under a display (Xvfb) to open the editor";
    auto plugin = loadPrepared();
    ASSERT_NE(plugin, nullptr);
    const int blocks = varnhost::openAndCloseWhileAutomated(plugin->processor(), varnhost::stressCycles());
    EXPECT_GT(blocks, 0);
    std::printf("blocks processed meanwhile: %d\n", blocks);
}

// What the open editor costs while audio plays, and at rest afterwards, for bench/face-cpu.sh
// (a figure to read, not a test: it runs only when that script asks for it). Audio is rendered
// on a thread of its own at real-time pace, as a host's audio thread renders it.
TEST(Editor, CostWhileAudioPlays)
{
    const char* wanted = std::getenv("VARN_EDITOR_BENCH");
    if (!editorRunRequested() || wanted == nullptr || std::atoi(wanted) != 1)
        GTEST_SKIP() << "run by bench/face-cpu.sh";
    auto plugin = loadPrepared();
    ASSERT_NE(plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->processor().createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    runMessageLoop(6000); // the web view starts and loads the page

    constexpr int block = 512;
    const auto input = varnhost::toneAndNoise(2, block, 48000.0);
    std::atomic<bool> playing { true };
    std::thread audio([&] {
        auto next = std::chrono::steady_clock::now();
        while (playing.load())
        {
            plugin->render(input, block);
            next += std::chrono::microseconds(block * 1000000 / 48000);
            std::this_thread::sleep_until(next);
        }
    });
    const int seconds = cpuSeconds();
    const auto measure = [seconds] {
        const double before = varnhost::treeCpuSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        runMessageLoop(seconds * 1000);
        return 100.0 * (varnhost::treeCpuSeconds() - before) / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    };
    runMessageLoop(3000);
    const double whilePlaying = measure();
    playing = false;
    audio.join();
    runMessageLoop(3000);
    const double atRest = measure();
    std::printf("open editor, host-test harness, 48 kHz blocks of %d: playing %.2f %%, idle %.2f %% of one core over %d s each "
                "(host, plug-in and web view processes)\n",
                block, whilePlaying, atRest, seconds);
    editor.reset();
    runMessageLoop(300);
}
