#pragma once

#include "JackConnections.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

namespace varnapp
{

// Notices that the audio device went away under the program (a JACK server that quit, an ALSA
// device unplugged) and brings it back. Every RETRY_MS it looks at the device: one that was
// running and is now closed, or (other than JACK) still says it plays but has not called the
// program once since the last look, is lost. It is then closed, and tried again every RETRY_MS with the set-up it
// ran with (device type, devices, rate, block size, channels) until it opens; on JACK the
// program's ports get their connections back where the peers exist. onChange is called when
// the device is lost and when it is back. A device the user closes or changes is not lost.
// Message thread, except where said.
class DeviceWatch : private juce::Timer, private juce::AudioIODeviceCallback
{
public:
    static constexpr int RETRY_MS = 2000;

    DeviceWatch(juce::AudioDeviceManager& devices, std::function<void()> onChange);
    ~DeviceWatch() override;

    bool lost() const { return isLost; }
    // What was lost, for the notice: "JACK", "ALSA".
    const juce::String& lostType() const { return typeName; }

private:
    void timerCallback() override;
    void lose();
    void reconnect();
    void remember(juce::AudioIODevice* device);
    bool listed(juce::AudioIODeviceType& type) const;
    static bool stalled(juce::AudioIODevice& device, bool called);

    // Audio thread: counts the device's calls, adds silence.
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int,
                                          const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    juce::AudioDeviceManager& devices;
    std::function<void()> onChange;
    // Written by the audio thread, read by the message thread.
    std::atomic<juce::uint32> calls { 0 };
    static_assert(std::atomic<juce::uint32>::is_always_lock_free);
    juce::uint32 callsSeen = 0;
    juce::AudioIODevice* watched = nullptr;
    bool isLost = false;
    juce::String typeName;
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    JackConnections connections;
};

} // namespace varnapp
