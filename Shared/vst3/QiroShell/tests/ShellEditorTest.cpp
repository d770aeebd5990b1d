/*
 * Opens qiro::ShellEditor windows on a qiro::ShellProcessor and checks what passes between the
 * two: window size, edit gestures, idle work and access from two threads. The processor outlives
 * its windows, and its winScale holds the size a window starts from and stores. Closing a window
 * means destroying the pointer openEditor() returns, which is why some tests open it in an inner
 * scope and check the processor afterwards. Two tests need a machine without a display and skip
 * themselves otherwise.
 */
#include "Shared/vst3/QiroShell/PageJson.h"
#include "Shared/vst3/QiroShell/ShellEditor.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
struct GestureCount : juce::AudioProcessorListener
{
    int begun = 0, ended = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ended; }
};

// createEditor() hands over a raw pointer that the caller owns. The result is null if the editor
// is of another type.
std::unique_ptr<qiro::ShellEditor> openEditor(qiro::ShellProcessor& p)
{
    return std::unique_ptr<qiro::ShellEditor>(dynamic_cast<qiro::ShellEditor*>(p.createEditor()));
}
} // namespace

// These run where the tests run: without a display (CI), the editor must only paint.
TEST(ShellEditor, WithoutADisplayPaintsItsColourAndMakesNoWebView)
{
    if (qiro::displayAvailable())
        GTEST_SKIP() << "a display is present";
    qiro::ShellProcessor p;
    auto editor = openEditor(p);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->hasWebView());
    const double scale = std::min(1.0, editor->fitScale());
    EXPECT_EQ(editor->getWidth(), juce::roundToInt(900 * scale));
    EXPECT_EQ(editor->getHeight(), juce::roundToInt(560 * scale));
    // Rounding to whole pixels shifts the scale by up to 0.5 / 560, about 0.0009, so the stored
    // value is compared with some room.
    EXPECT_NEAR(p.winScale.load(), scale, 0.002);

    const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
    EXPECT_EQ(image.getPixelAt(10, 10).getARGB(), qiro::ShellEditor::BACKGROUND);
    EXPECT_EQ(image.getPixelAt(editor->getWidth() - 1, editor->getHeight() - 1).getARGB(), qiro::ShellEditor::BACKGROUND);
}

TEST(ShellEditor, StartScaleComesFromTheProjectWithinItsBounds)
{
    if (qiro::displayAvailable())
        GTEST_SKIP() << "a display is present";
    // Stored scales outside (0.39, 2.01) count as 1; the display's fit bounds them all.
    const std::pair<double, double> cases[] = { { 0.0, 1.0 }, { 0.5, 0.5 }, { 0.39, 1.0 }, { 2.01, 1.0 }, { 1.5, 1.5 }, { 0.4, 0.4 } };
    for (const auto& [stored, wanted] : cases)
    {
        qiro::ShellProcessor p;
        // Must come before openEditor(), since the start size is chosen from it. A stored 0.5
        // opens at 450 by 280 if the display's fit allows.
        p.winScale.store(stored);
        auto editor = openEditor(p);
        const double scale = std::min(wanted, editor->fitScale());
        EXPECT_EQ(editor->getWidth(), juce::roundToInt(900 * scale)) << stored;
        EXPECT_EQ(editor->getHeight(), juce::roundToInt(560 * scale)) << stored;
    }
}

TEST(ShellEditor, KeepsItsAspectAndLimitsAndStoresTheScale)
{
    qiro::ShellProcessor p;
    auto editor = openEditor(p);
    auto* limits = editor->getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_DOUBLE_EQ(limits->getFixedAspectRatio(), 900.0 / 560.0);
    // The limits are 0.4 and 2 times the 900 by 560 base size.
    EXPECT_EQ(limits->getMinimumWidth(), 360);
    EXPECT_EQ(limits->getMinimumHeight(), 224);
    EXPECT_EQ(limits->getMaximumWidth(), 1800);
    EXPECT_EQ(limits->getMaximumHeight(), 1120);

    // 1125 / 900 and 700 / 560 are both 1.25.
    editor->setSize(1125, 700);
    EXPECT_DOUBLE_EQ(p.winScale.load(), 1.25);
    // setSize() does not consult the constrainer, so a size below the minimum does reach the
    // editor.
    editor->setSize(40, 25);
    EXPECT_DOUBLE_EQ(p.winScale.load(), 1.25) << "a collapsed window keeps the stored scale";
}

TEST(ShellEditor, ClosingEndsTheGesturesThePageLeftOpen)
{
    qiro::ShellProcessor p;
    GestureCount count;
    p.addListener(&count);
    {
        auto editor = openEditor(p);
        editor->handlePageMessage(qiro::parsePageJson(R"({"t":"grab","id":"reduction","v":true})"));
        editor->handlePageMessage(qiro::parsePageJson(R"({"t":"grab","id":"bypass","v":true})"));
        editor->handlePageMessage(qiro::parsePageJson(R"({"t":"grab","id":"bypass","v":false})"));
        EXPECT_EQ(count.begun, 2);
        EXPECT_EQ(count.ended, 1);
    }
    // Closing ends reduction, the one gesture still open. A count of 3 would mean bypass had been
    // ended twice.
    EXPECT_EQ(count.ended, 2);
    // count is destroyed before p, so it must leave the listener list first.
    p.removeListener(&count);
}

// An open window's tick does the processor's idle work, so the program wakes once per tick; the
// processor's own timer comes back when the last window closes.
TEST(ShellEditor, OpenWindowsCarryTheProcessorsIdleWork)
{
    qiro::ShellProcessor p;
    EXPECT_TRUE(p.idleTimerRunning());
    {
        auto first = openEditor(p);
        auto second = openEditor(p);
        EXPECT_FALSE(p.idleTimerRunning());
        first.reset();
        EXPECT_FALSE(p.idleTimerRunning()) << "one window is still open";
    }
    EXPECT_TRUE(p.idleTimerRunning());
}

// Hosts move parameters from their audio thread (an LV2 host's control ports, a VST3 host's
// automation) while the message thread opens and closes the window: the window must never
// change anything the audio thread walks meanwhile (the ThreadSanitizer pass checks it).
TEST(ShellEditor, OpensAndClosesWhileTheAudioThreadMovesParameters)
{
    qiro::ShellProcessor p;
    p.prepareToPlay(48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        const auto& parameters = p.getParameters();
        for (int n = 0; !stop; ++n)
        {
            block.clear();
            parameters[n % parameters.size()]->setValueNotifyingHost((float) (n % 10) / 10.0f);
            p.processBlock(block, midi);
            ++blocks;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        auto editor = openEditor(p);
        // EXPECT, not ASSERT: an early return would destroy a thread not yet joined, which
        // terminates the program.
        EXPECT_NE(editor, nullptr);
        p.getParameters()[0]->setValueNotifyingHost((float) (i % 4) / 4.0f);
    }
    // The windows may all be done before the audio thread has got going; waiting for 20 blocks
    // makes sure it ran.
    while (blocks < 20)
        std::this_thread::yield();
    stop = true;
    audio.join();
}
