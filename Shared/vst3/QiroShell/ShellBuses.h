#pragma once

#include "PluginDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qiro
{

// The buses a descriptor asks for are ShellProcessor::makeBuses (the framework keeps the bus
// description type to processors); they are defined beside this check.

// Mono or stereo outputs only; the input matches the output or feeds a stereo output from mono.
bool isLayoutSupported(const PluginDescriptor& descriptor, const juce::AudioProcessor::BusesLayout& layouts);

} // namespace qiro
