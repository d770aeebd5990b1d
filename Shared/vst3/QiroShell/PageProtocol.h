#pragma once

#include "PageWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qiro
{

class ShellProcessor;

// The two directions of the page's messages: "qiro" events from the page, handled one at a
// time, and "qiroState" snapshots to it. Owns the open gestures, so its owner ends them when
// the window goes. Message thread only.
class PageProtocol
{
public:
    PageProtocol(ShellProcessor& processor, PageWindow& window);

    // One "qiro" event's payload; anything malformed is dropped without an answer.
    void handlePageMessage(const juce::var& payload);
    // Sends a snapshot (with ui, sr and standalone when full) once the page is ready and showing.
    void sendState(bool full);
    // The window's timer tick: a full snapshot after a stored state was loaded, else a short one.
    void tick();
    // Ends every gesture the page began and did not end.
    void endGestures();
    // The snapshot as sent (exchanges the processor's peak with 0).
    juce::var makeSnapshot(bool full);

    bool isPageReady() const { return pageReady; }
    const juce::StringArray& openGestures() const { return grabbedIds; }

    static constexpr int MAX_ID_LENGTH = 64;

private:
    void setParameter(const juce::String& id, const juce::var& v);
    void grab(const juce::String& id, bool on);
    void zoom(double v);
    juce::var parameterValues() const;

    ShellProcessor& processor;
    PageWindow& window;
    juce::StringArray grabbedIds;
    bool pageReady = false;
    int lastStateSerial = -1;
};

} // namespace qiro
