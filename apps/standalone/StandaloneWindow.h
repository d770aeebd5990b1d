#pragma once

#include "DeviceWatch.h"
#include "NoticeStrip.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace varnapp
{

// The stand-alone wrapper's window (title, Options menu, feedback notice, the processor and its
// devices), keeping the settings file current while the program runs: the framework's window
// writes the device set-up, the processor's state and its own position only when it closes,
// so a program that is ended any other way would lose them. Here each is handed to the settings
// as it changes; the settings file writes itself a few seconds after the last change.
// Also: a notice above the face while the audio device is lost and being reconnected, or once
// when the settings file could not be read (settingsNote); the window kept inside the display's
// user area whatever size the face asks for, each further copy of the program opening a little
// down and right of the one before; and state files saved and loaded with their own extension.
// Message thread only.
class StandaloneWindow : public juce::StandaloneFilterWindow,
                         private juce::Timer,
                         private juce::ChangeListener,
                         private juce::Value::Listener
{
public:
    static constexpr const char* STATE_SUFFIX = ".varnstate";

    StandaloneWindow(const juce::String& title, juce::PropertySet* settings, const juce::String& settingsNote);
    ~StandaloneWindow() override;

    // Hands the processor's state, the device set-up and the window position to the settings.
    void keepEverything();

    juce::BorderSize<int> getContentComponentBorder() override;
    void resized() override;

private:
    void moved() override;
    void childBoundsChanged(juce::Component* child) override;
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void valueChanged(juce::Value&) override;
    void buttonClicked(juce::Button*) override;
    static void menuChosen(int result, StandaloneWindow* window);

    void keepPosition();
    void updateNotice();
    juce::Rectangle<int> userArea() const;
    bool shrinkEditorToFit(juce::Rectangle<int> area);
    void offsetFromOtherCopies();
    void saveState();
    void loadState();
    juce::File stateFileToOffer(bool saving) const;

    static constexpr int STATE_CHECK_MS = 500;
    static constexpr int COPY_OFFSET = 40;

    NoticeStrip notice;
    juce::String settingsNote;
    std::unique_ptr<DeviceWatch> deviceWatch;
    std::unique_ptr<juce::InterProcessLock> copyLock;
    std::unique_ptr<juce::FileChooser> stateChooser;
};

} // namespace varnapp
