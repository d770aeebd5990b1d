#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace varnhost
{

// What a host should find in the bundle under test: the identity and the parameters of one
// edition, written out here rather than taken from the product, so that the test holds the
// bundle to them.
struct ExpectedParameter
{
    enum class Curve
    {
        Linear,
        Square,
        Steps
    };

    const char* name;    // as the host shows it
    const char* id;      // its id in the stored state
    float min, max, def; // in its own unit (a choice's index, a switch's 0 or 1)
    const char* label;
    Curve curve = Curve::Linear;

    // The normalised position a host uses for a value in the parameter's own unit.
    float normalised(float value) const;
};

struct ExpectedEdition
{
    const char* id;         // as VARN_HOST_EDITION names it
    const char* name;       // product, plug-in and window name
    const char* pluginCode; // the four characters the VST3 class ids are made from
    const char* lv2Uri;
    const char* stateRoot;                     // the root tag of its stored state
    std::vector<ExpectedParameter> parameters; // in host order
    std::vector<const char*> programs;         // the factory programs' names, in host order
    const char* renderEdition;                 // the renderer's --edition for it; null: its default

    const ExpectedParameter* find(const juce::String& name) const;
    // The audio module's VST3 class id, as 32 hexadecimal digits (what a preset file carries).
    juce::String componentClassId() const;
    // The other edition, for the states and classes this one must refuse.
    const ExpectedEdition& other() const;
};

// The edition the bundle under test belongs to: VARN_HOST_EDITION ("varn" or "full"), Varn when
// unset. An unknown name is Varn too, so a typo fails the identity tests rather than none.
const ExpectedEdition& editionUnderTest();
const ExpectedEdition& varnExpected();
const ExpectedEdition& fullExpected();

} // namespace varnhost
