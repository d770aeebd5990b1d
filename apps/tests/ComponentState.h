#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnhost
{

// JUCE's host keeps the component's state (the plug-in's own block) base64-encoded in its
// "VST3PluginState" document; these take it out and put it back.
juce::MemoryBlock componentState(const juce::MemoryBlock& hostState);
juce::MemoryBlock withComponentState(const juce::MemoryBlock& hostState, const juce::MemoryBlock& component);

// The engine's text (its noise profile) in the plug-in's own block; "(no state)" when the block
// is not the framework's binary XML.
juce::String engineTextOf(const juce::MemoryBlock& hostState);

} // namespace varnhost
