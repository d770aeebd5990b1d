#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qiro::render
{

// Sets a processor's parameter by id, in the parameter's own unit, the way a host automates it.
// Fails (with a one-line reason) when there is no such parameter or the value is outside its
// range; the processor is then unchanged.
bool setHostParameter(juce::AudioProcessor& processor, const juce::String& id, double value, juce::String& error);

// The parameter's current value in its own unit; NaN when there is no such ranged parameter.
double hostParameterValue(juce::AudioProcessor& processor, const juce::String& id);

} // namespace qiro::render
