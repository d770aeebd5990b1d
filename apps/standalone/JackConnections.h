#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>

namespace varnapp
{

// The connections of the program's own JACK ports, taken while its device runs and made again
// on the device that replaces it (after the server went away and came back): each port gets the
// peers it had, where they exist, and loses those the new device made on its own. Nothing for a
// device that is not a JACK one. Message thread.
class JackConnections
{
public:
    void take(juce::AudioIODevice* device);
    void restore(juce::AudioIODevice* device) const;

private:
    // By the port's short name ("in_1"): the client's own name may change with the server.
    std::map<juce::String, juce::StringArray> peers;
};

} // namespace varnapp
