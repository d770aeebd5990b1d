#pragma once

#include "PluginDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qiro
{

// One JUCE parameter per descriptor parameter, in order.
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout(const PluginDescriptor& descriptor);

// Text that was UTF-8 but arrived as single-byte characters is decoded; anything else is kept.
juce::String normaliseText(const juce::String& text);

// The Float parameter's text forms and range mapping; the parameter's function objects hold their own ParamSpec copy.
juce::String valueToText(const ParamSpec& spec, float value);
float textToValue(const ParamSpec& spec, const juce::String& text);
juce::NormalisableRange<float> makeRange(const ParamSpec& spec);

} // namespace qiro
