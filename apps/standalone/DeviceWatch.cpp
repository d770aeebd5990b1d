#include "DeviceWatch.h"

namespace varnapp
{

DeviceWatch::DeviceWatch(juce::AudioDeviceManager& d, std::function<void()> changed)
    : devices(d), onChange(std::move(changed))
{
    devices.addAudioCallback(this);
    startTimer(RETRY_MS);
}

DeviceWatch::~DeviceWatch()
{
    stopTimer();
    devices.removeAudioCallback(this);
}

void DeviceWatch::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                                   int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The device manager adds what this callback writes to the processor's output.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear(outputs[c], numSamples);
    calls.fetch_add(1, std::memory_order_relaxed);
}

void DeviceWatch::timerCallback()
{
    auto* device = devices.getCurrentAudioDevice();
    const auto count = calls.load(std::memory_order_relaxed);
    const bool called = count != callsSeen;
    callsSeen = count;

    if (isLost)
    {
        reconnect();
        return;
    }
    if (device != nullptr && device == watched && (!device->isOpen() || stalled(*device, called)))
    {
        lose();
        return;
    }
    watched = device;
    if (device != nullptr && device->isOpen() && device->isPlaying())
        remember(device);
}

// A device whose thread ended on an error (ALSA's, when the device is unplugged) still says it
// plays. A JACK server says when it goes, by closing the device; one that merely stops calling
// is hung, and closing a device on a hung server would wait for it.
bool DeviceWatch::stalled(juce::AudioIODevice& device, bool called)
{
    return device.isPlaying() && !called && device.getTypeName() != "JACK";
}

void DeviceWatch::remember(juce::AudioIODevice* device)
{
    typeName = device->getTypeName();
    setup = devices.getAudioDeviceSetup();
    connections.take(device);
}

void DeviceWatch::lose()
{
    isLost = true;
    watched = nullptr;
    devices.closeAudioDevice();
    onChange();
}

bool DeviceWatch::listed(juce::AudioIODeviceType& type) const
{
    type.scanForDevices();
    const auto has = [&](bool input, const juce::String& name) {
        return name.isEmpty() || type.getDeviceNames(input).contains(name);
    };
    return has(true, setup.inputDeviceName) && has(false, setup.outputDeviceName);
}

void DeviceWatch::reconnect()
{
    auto* type = devices.getCurrentDeviceTypeObject();
    // The user has chosen another device, or another type, in the settings meanwhile.
    const bool chosen = devices.getCurrentAudioDevice() != nullptr || type == nullptr || type->getTypeName() != typeName;
    if (!chosen && (!listed(*type) || devices.setAudioDeviceSetup(setup, true).isNotEmpty()))
        return;

    isLost = false;
    watched = devices.getCurrentAudioDevice();
    if (!chosen)
        connections.restore(watched);
    onChange();
}

} // namespace varnapp
