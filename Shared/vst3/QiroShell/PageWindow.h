#pragma once

#include <juce_core/juce_core.h>

namespace qiro
{

// What the face protocol needs of the window that shows the page (the editor, or a test
// program's stand-in). Message thread only.
class PageWindow
{
public:
    virtual ~PageWindow() = default;

    // The page can receive events now: a web view exists and is showing.
    virtual bool pageShowing() = 0;
    virtual void emitToPage(const juce::String& eventId, const juce::String& json) = 0;
    // The largest scale at which the face fits on the window's display.
    virtual double fitScale() = 0;
    virtual void resizeTo(int width, int height) = 0;
    // Share of the page's width that really shows, 0.2 to 1.
    virtual double visibleShare() = 0;
};

} // namespace qiro
