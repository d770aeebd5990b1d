#pragma once

#include "Shared/vst3/QiroFx/SettingInfo.h"

#include <juce_core/juce_core.h>

namespace qiro
{

// One host parameter or engine setting, as a plain value.
struct ParamSpec
{
    juce::String id;
    juce::String name;
    ParamKind kind = ParamKind::Float;
    float min = 0.0f;
    float max = 1.0f;
    float def = 0.0f;
    juce::StringArray choices;
    juce::String unit;
    ParamStyle style = ParamStyle::Auto;

    // The style after the unit has been read (for Auto) and impossible styles fall back to Plain.
    ParamStyle effectiveStyle() const;
};

ParamSpec floatSpec(const juce::String& id, const juce::String& name, float min, float max, float def,
                    const juce::String& unit, ParamStyle style = ParamStyle::Auto);
ParamSpec choiceSpec(const juce::String& id, const juce::String& name, const juce::StringArray& choices, int defIndex);
ParamSpec boolSpec(const juce::String& id, const juce::String& name);
// The spec of an engine's setting, made by the helper its kind calls for.
ParamSpec specOf(const SettingInfo& setting);

} // namespace qiro
