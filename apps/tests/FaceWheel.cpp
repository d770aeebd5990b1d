#include "FaceWheel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnhost
{

namespace
{
// Moves the pointer to a point of the face given in design pixels and presses a button there.
void pressAt(const juce::Component& editor, double x, double y, int button)
{
    constexpr double designWidth = 900.0;
    const auto origin = editor.getScreenPosition();
    const double scale = editor.getWidth() / designWidth;
    const auto command = juce::String("xdotool mousemove ") + juce::String(origin.x + juce::roundToInt(x * scale)) + " "
                         + juce::String(origin.y + juce::roundToInt(y * scale)) + " click " + juce::String(button)
                         + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.toRawUTF8()), 0) << "xdotool is needed to drive the page";
}
} // namespace

void wheelOverReduction(const juce::Component& editor)
{
    pressAt(editor, 289.0, 431.0, 4);
}

void clickOnLearn(const juce::Component& editor)
{
    pressAt(editor, 190.0, 585.0, 1);
}

} // namespace varnhost
