#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace varnapp
{

// The stand-alone wrapper's window (title, Options menu, feedback notice, the processor and its
// devices), keeping the settings file current while the program runs: the framework's window
// writes the device set-up, the processor's state and its own position only when it closes,
// so a program that is ended any other way would lose them. Here each is handed to the settings
// as it changes; the settings file writes itself a few seconds after the last change.
// Message thread only.
class StandaloneWindow : public juce::StandaloneFilterWindow,
                         private juce::Timer,
                         private juce::ChangeListener,
                         private juce::Value::Listener
{
public:
    StandaloneWindow(const juce::String& title, juce::PropertySet* settings);
    ~StandaloneWindow() override;

    // Hands the processor's state, the device set-up and the window position to the settings.
    void keepEverything();

private:
    void moved() override;
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void valueChanged(juce::Value&) override;

    void keepPosition();

    static constexpr int STATE_CHECK_MS = 500;
};

} // namespace varnapp
