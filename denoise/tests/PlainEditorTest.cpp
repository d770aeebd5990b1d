/*
 * Runs the editor against a real ShellProcessor, without a window or a host. Changes go in from
 * both sides: parameters are set as a host would, and knobs, button and value texts are worked as
 * a user would. Each test then reads the other side at once, with no message loop run in between,
 * so updates have to arrive synchronously.
 */
#include "Shared/vst3/QiroShell/PlainEditor.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// The editor the Windows build shows: built here too, so that it is tested where the suite runs.
class PlainEditorTest : public ::testing::Test
{
protected:
    qiro::ShellProcessor processor;
    // Declared after the processor it refers to, so that it is built later and destroyed first.
    qiro::PlainEditor editor { processor };

    juce::RangedAudioParameter& param(const char* id) { return *processor.parameterTree.getParameter(id); }

    // The editable text under a knob.
    juce::Label* valueLabelOf(int knob)
    {
        // Knob and label are paired only by sharing a horizontal centre, so a layout that shifts
        // one against the other breaks the lookup. Asking for an editable label passes over any
        // fixed caption in the same column.
        const int centre = editor.knobs()[static_cast<size_t>(knob)]->getBounds().getCentreX();
        for (auto* child : editor.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                if (label->isEditableOnDoubleClick() && label->getBounds().getCentreX() == centre)
                    return label;
        return nullptr;
    }

    juce::String valueTextOf(int knob)
    {
        // A missing label turns into a text no test expects, so the comparison fails readably
        // instead of following a null pointer.
        auto* label = valueLabelOf(knob);
        return label == nullptr ? juce::String("(no value text)") : label->getText();
    }
};

TEST_F(PlainEditorTest, TwoKnobsAndThePowerButtonAtTheFaceSize)
{
    EXPECT_EQ(editor.getWidth(), 900);
    EXPECT_EQ(editor.getHeight(), 560);
    ASSERT_EQ(editor.knobs().size(), 2u);
    EXPECT_EQ(editor.knobs()[0]->getTitle(), "Reduction");
    EXPECT_EQ(editor.knobs()[1]->getTitle(), "Sensitivity");
    EXPECT_EQ(valueTextOf(0), "12.0 dB");
    EXPECT_EQ(valueTextOf(1), "4.00 dB");
    EXPECT_TRUE(editor.powerButton().getToggleState());
    EXPECT_EQ(editor.powerButton().getButtonText(), "On");
}

TEST_F(PlainEditorTest, KnobsAndPowerFollowTheHostAndDriveIt)
{
    param("reduction").setValueNotifyingHost(param("reduction").convertTo0to1(40.0f));
    // The button shows the opposite of the parameter: bypass at 1 is power off.
    param("bypass").setValueNotifyingHost(1.0f);
    EXPECT_EQ(valueTextOf(0), "40.0 dB");
    EXPECT_FALSE(editor.powerButton().getToggleState());
    EXPECT_EQ(editor.powerButton().getButtonText(), "Off");

    // Calling the handler does not flip the button's own state first, as a real click may; the
    // handler has to work from what is there and write bypass itself.
    editor.powerButton().onClick(); // what a click on it runs
    EXPECT_LT(param("bypass").getValue(), 0.5f);
    EXPECT_EQ(editor.powerButton().getButtonText(), "On");

    editor.knobs()[1]->setValue(-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(param("threshold").convertFrom0to1(param("threshold").getValue()), -12.0f);
    EXPECT_EQ(valueTextOf(1), "-12.0 dB");
}

// Typed text goes through the parameter's own text rule, limits included.
TEST_F(PlainEditorTest, TypedValuesUseTheParameterTextForm)
{
    struct Case
    {
        const char* typed;
        float value;
        const char* shown;
    };
    // Reduction runs from 0 to 40 dB, so "1k" lands on the upper limit and "-3" on the lower. The
    // label is then rewritten in the parameter's form: "6 dB" comes back as "6.00 dB".
    for (const auto& c : { Case { "6 dB", 6.0f, "6.00 dB" }, Case { "1k", 40.0f, "40.0 dB" },
                           Case { "-3", 0.0f, "0.00 dB" }, Case { "abc", 0.0f, "0.00 dB" } })
    {
        SCOPED_TRACE(c.typed);
        auto* label = valueLabelOf(0);
        ASSERT_NE(label, nullptr);
        label->setText(c.typed, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(param("reduction").convertFrom0to1(param("reduction").getValue()), c.value);
        EXPECT_EQ(valueTextOf(0), c.shown);
    }
}

// A picture to look at: QIRO_EDITOR_SNAPSHOT=path.png writes the editor as drawn.
TEST_F(PlainEditorTest, DrawsWithoutADisplay)
{
    const auto image = editor.createComponentSnapshot(editor.getLocalBounds());
    EXPECT_EQ(image.getWidth(), 900);
    EXPECT_NE(image.getPixelAt(450, 200), image.getPixelAt(450, 500)); // scene and plate differ
    if (const char* path = std::getenv("QIRO_EDITOR_SNAPSHOT"))
    {
        juce::File file(juce::String::fromUTF8(path));
        // FileOutputStream adds to the end of a file that exists, so an older picture has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

} // namespace
