#pragma once

#include "PageConnection.h"
#include "PageProtocol.h"
#include "PageView.h"
#include "SnapshotGate.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace qiro
{

class ShellProcessor;

// The plug-in window: the page in a web view, served over the bridge from the embedded files,
// kept at the face's aspect ratio. Without a display it only paints its colour. Message thread.
class ShellEditor : public juce::AudioProcessorEditor, private juce::Timer, private PageWindow
{
public:
    explicit ShellEditor(ShellProcessor& processor);
    ~ShellEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The largest scale at which the face fits on the editor's display (at least 0.4).
    double fitScale() override;

    // The two directions of the page's messages (also what the tests drive).
    void handlePageMessage(const juce::var& payload) { protocol.handlePageMessage(payload); }
    void sendState(bool full) { protocol.sendState(full); }
    bool hasWebView() const { return webView != nullptr; }

    static constexpr juce::uint32 BACKGROUND = 0xff050506;

private:
    void timerCallback() override;
    // Back to the quick tick at once; also when a parameter moves on the message thread (the
    // page's knobs, the host's controls, a stored state): from any other thread the next tick
    // sees it.
    void stir();
    void keepPace(double nowMs);
    bool pageShowing() override;
    void emitToPage(const juce::String& eventId, const juce::String& json) override;
    void resizeTo(int width, int height) override;
    double visibleShare() override { return clip; }
    double startScale();

    ShellProcessor& shell;
    PageProtocol protocol;
    SnapshotGate repeats;
    std::unique_ptr<PageConnection> connection;
    std::unique_ptr<PageView> webView;
    // No window measurement on this platform: the web view covers the editor exactly.
    double webViewScale = 1.0;
    double clip = 1.0;
    static constexpr double SHOWING_MS = 200.0;
    bool showing = false, showingKnown = false;
    double showingAskedAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ShellEditor)
};

// Whether a display is there to show a web view on; a host without one must not die.
bool displayAvailable();

} // namespace qiro
