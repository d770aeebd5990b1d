#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnhost
{

// A turn of the mouse wheel over the Reduction knob of the face, through the display as a user
// gives it: the face sits at the window's top left, scaled from its design size of 900 x 560.
void wheelOverReduction(const juce::Component& editor);

// A click on the full edition's LEARN button, the same way (its face is 900 wide too).
void clickOnLearn(const juce::Component& editor);

} // namespace varnhost
