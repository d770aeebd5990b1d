#include "StandaloneWindow.h"

namespace varnapp
{

StandaloneWindow::StandaloneWindow(const juce::String& title, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow(title,
                                   juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                       juce::ResizableWindow::backgroundColourId),
                                   settings, false)
{
    pluginHolder->deviceManager.addChangeListener(this);
    pluginHolder->getMuteInputValue().addListener(this);
    keepEverything();
    startTimer(STATE_CHECK_MS);
}

StandaloneWindow::~StandaloneWindow()
{
    stopTimer();
    pluginHolder->getMuteInputValue().removeListener(this);
    pluginHolder->deviceManager.removeChangeListener(this);
    pluginHolder->savePluginState();
}

void StandaloneWindow::keepEverything()
{
    pluginHolder->savePluginState();
    pluginHolder->saveAudioDeviceState();
    keepPosition();
}

void StandaloneWindow::keepPosition()
{
    if (auto* settings = pluginHolder->settings.get())
    {
        settings->setValue("windowX", getX());
        settings->setValue("windowY", getY());
    }
}

void StandaloneWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    keepPosition();
}

// The processor tells no one about every change to its state (the page's text, a learned
// profile), so it is asked; the settings only count a change when the stored text differs.
void StandaloneWindow::timerCallback()
{
    pluginHolder->savePluginState();
}

void StandaloneWindow::changeListenerCallback(juce::ChangeBroadcaster*)
{
    pluginHolder->saveAudioDeviceState();
}

void StandaloneWindow::valueChanged(juce::Value&)
{
    pluginHolder->saveAudioDeviceState();
}

} // namespace varnapp
