/*
 * Snapshots which peers each of a JACK client's own ports is connected to, and later makes a
 * replacement device's ports match that snapshot. Both directions reach the client through
 * clientOf, list its ports with ownPorts and key them by the name after the colon, so "varn:in_1"
 * and "varn-01:in_1" share the entry "in_1". take has to run while the old client still exists;
 * restore only reads the snapshot, so it can be repeated.
 */
#include "JackConnections.h"

#include <jack/jack.h>

namespace juce
{
// The JACK client behind a device (patched into JUCE's JACK device); null for any other device.
void* juce_getJackClientOfDevice(AudioIODevice* device);
} // namespace juce

namespace varnapp
{
namespace
{
jack_client_t* clientOf(juce::AudioIODevice* device)
{
    return device == nullptr ? nullptr : static_cast<jack_client_t*>(juce::juce_getJackClientOfDevice(device));
}

// Copies a null-terminated name array from JACK and frees it, so the caller must not use it
// afterwards; null, JACK's answer for no names, gives an empty list.
juce::StringArray taken(const char** names)
{
    juce::StringArray list;
    if (names != nullptr)
    {
        for (auto** n = names; *n != nullptr; ++n)
            list.add(juce::String::fromUTF8(*n));
        jack_free(names);
    }
    return list;
}

// The client's own ports, by full name.
juce::StringArray ownPorts(jack_client_t* client)
{
    // The colon keeps a client "varn" from claiming the ports of "varn2".
    const juce::String prefix = juce::String::fromUTF8(jack_get_client_name(client)) + ":";
    juce::StringArray own;
    for (const auto& name : taken(jack_get_ports(client, nullptr, nullptr, 0)))
        if (name.startsWith(prefix))
            own.add(name);
    return own;
}

void link(jack_client_t* client, jack_port_t* port, const juce::String& peer, bool connect)
{
    const juce::String own = juce::String::fromUTF8(jack_port_name(port));
    const bool output = (jack_port_flags(port) & JackPortIsOutput) != 0;
    // JACK wants the output port first: for our input "in_1" the peer is the source, for our
    // output it is the destination.
    const auto& from = output ? own : peer;
    const auto& to = output ? peer : own;
    if (connect)
        jack_connect(client, from.toRawUTF8(), to.toRawUTF8());
    else
        jack_disconnect(client, from.toRawUTF8(), to.toRawUTF8());
}
} // namespace

void JackConnections::take(juce::AudioIODevice* device)
{
    auto* client = clientOf(device);
    if (client == nullptr)
        return;
    std::map<juce::String, juce::StringArray> now;
    for (const auto& name : ownPorts(client))
        if (auto* port = jack_port_by_name(client, name.toRawUTF8()))
            now[name.fromFirstOccurrenceOf(":", false, false)] = taken(jack_port_get_all_connections(client, port));
    // Replaced whole, so ports and peers that have gone drop out; a device without a client
    // returned earlier and leaves the last snapshot standing.
    peers = std::move(now);
}

void JackConnections::restore(juce::AudioIODevice* device) const
{
    auto* client = clientOf(device);
    if (client == nullptr || peers.empty())
        return;
    for (const auto& name : ownPorts(client))
    {
        auto* port = jack_port_by_name(client, name.toRawUTF8());
        const auto wanted = peers.find(name.fromFirstOccurrenceOf(":", false, false));
        // A port the snapshot doesn't know keeps its connections, whereas one stored with an empty
        // list loses them all below.
        if (port == nullptr || wanted == peers.end())
            continue;
        const auto current = taken(jack_port_get_all_connections(client, port));
        for (const auto& peer : current)
            if (!wanted->second.contains(peer))
                link(client, port, peer, false);
        for (const auto& peer : wanted->second)
            if (!current.contains(peer) && jack_port_by_name(client, peer.toRawUTF8()) != nullptr)
                link(client, port, peer, true);
    }
}

} // namespace varnapp
