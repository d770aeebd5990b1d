/*
 * Builds the plain-value description of a parameter and settles which display style it really
 * gets. The helper functions fill in range, default and style for each kind, and specOf picks
 * among them for an engine setting. The style stays as given until effectiveStyle resolves it on
 * request, so later changes to unit or range are taken into account.
 */
#include "ParamSpec.h"

#include <algorithm>

namespace qiro
{

namespace
{
ParamStyle styleForUnit(const juce::String& unit)
{
    const auto u = unit.trim().toLowerCase();
    if (u == "hz" || u == "khz")
        return ParamStyle::Frequency;
    if (u == "ms" || u == "s" || u == "sec")
        return ParamStyle::Time;
    if (u == "db")
        return ParamStyle::Level;
    return ParamStyle::Plain;
}
} // namespace

ParamStyle ParamSpec::effectiveStyle() const
{
    // Only Auto consults the unit; an explicit style wins over it, though it still has to pass the
    // range checks below.
    auto s = style == ParamStyle::Auto ? styleForUnit(unit) : style;

    // A logarithmic frequency axis needs a strictly positive range.
    if (s == ParamStyle::Frequency && !(0.0f < min && min < max))
        s = ParamStyle::Plain;

    return kind == ParamKind::Float && min < max ? s : ParamStyle::Plain;
}

ParamSpec floatSpec(const juce::String& id, const juce::String& name, float min, float max, float def,
                    const juce::String& unit, ParamStyle style)
{
    ParamSpec spec;
    spec.id = id;
    spec.name = name;
    spec.kind = ParamKind::Float;
    spec.min = min;
    spec.max = max;
    spec.def = def;
    spec.unit = unit;
    spec.style = style;
    return spec;
}

// The value is the choice's index, so three choices give the range 0 to 2. One choice, or none,
// gives 0 to 1.
ParamSpec choiceSpec(const juce::String& id, const juce::String& name, const juce::StringArray& choices, int defIndex)
{
    ParamSpec spec;
    spec.id = id;
    spec.name = name;
    spec.kind = ParamKind::Choice;
    spec.min = 0.0f;
    // A single choice still gets a non-empty range.
    spec.max = (float) std::max(choices.size() - 1, 1);
    spec.def = (float) defIndex;
    spec.choices = choices;
    spec.style = ParamStyle::Auto;
    return spec;
}

ParamSpec boolSpec(const juce::String& id, const juce::String& name)
{
    ParamSpec spec;
    spec.id = id;
    spec.name = name;
    spec.kind = ParamKind::Bool;
    spec.min = 0.0f;
    spec.max = 1.0f;
    spec.def = 0.0f;
    spec.style = ParamStyle::Auto;
    return spec;
}

ParamSpec specOf(const SettingInfo& setting)
{
    switch (setting.kind)
    {
        case ParamKind::Choice:
        {
            juce::StringArray names;
            // Null entries are skipped and later names move down, so the default index counts the
            // kept names: in A, null, B the index of B is 1.
            for (const char* choice : setting.choices)
                if (choice != nullptr)
                    names.add(choice);
            return choiceSpec(setting.id, setting.name, names, (int) setting.def);
        }
        case ParamKind::Bool:
            return boolSpec(setting.id, setting.name);
        case ParamKind::Float:
            break;
    }
    return floatSpec(setting.id, setting.name, setting.min, setting.max, setting.def, setting.unit, setting.style);
}

} // namespace qiro
