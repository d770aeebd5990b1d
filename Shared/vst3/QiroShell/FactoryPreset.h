#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace qiro
{

// A program the product ships: its name as the host lists it, and the values it gives the host
// parameters, by parameter id in each parameter's own unit. A parameter it leaves out goes to
// its default, so loading a program always gives the same sound.
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

} // namespace qiro
