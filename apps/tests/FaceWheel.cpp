#include "FaceWheel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnhost
{

void wheelOverReduction(const juce::Component& editor)
{
    constexpr double knobX = 289.0, knobY = 431.0, designWidth = 900.0;
    const auto origin = editor.getScreenPosition();
    const double scale = editor.getWidth() / designWidth;
    const auto command = juce::String("xdotool mousemove ") + juce::String(origin.x + juce::roundToInt(knobX * scale)) + " "
                       + juce::String(origin.y + juce::roundToInt(knobY * scale)) + " click 4 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.toRawUTF8()), 0) << "xdotool is needed to drive the page";
}

} // namespace varnhost
