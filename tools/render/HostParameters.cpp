/*
 * Sets and reads processor parameters by id in their own units, converting to and from the 0 to 1
 * scale that hosts use. Both functions look the parameter up through findRanged, which also gives
 * null when the id exists but its parameter has no range.
 */
#include "HostParameters.h"

#include <limits>

namespace qiro::render
{
namespace
{
juce::RangedAudioParameter* findRanged(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p); withId != nullptr && withId->paramID == id)
            return dynamic_cast<juce::RangedAudioParameter*>(p);
    return nullptr;
}
} // namespace

bool setHostParameter(juce::AudioProcessor& processor, const juce::String& id, double value, juce::String& error)
{
    auto* p = findRanged(processor, id);
    if (p == nullptr)
    {
        error = "the processor has no parameter '" + id + "'";
        return false;
    }
    const auto range = p->getNormalisableRange();
    // Written as a negated test so that NaN, which fails both comparisons, is refused too. Both
    // ends of the range are allowed.
    if (!(value >= range.start && value <= range.end))
    {
        error = "'" + id + "' " + juce::String(value) + " is out of range (" + juce::String(range.start) + " to "
                + juce::String(range.end) + ")";
        return false;
    }
    p->beginChangeGesture();
    p->setValueNotifyingHost(p->convertTo0to1((float) value));
    p->endChangeGesture();
    return true;
}

double hostParameterValue(juce::AudioProcessor& processor, const juce::String& id)
{
    if (auto* p = findRanged(processor, id))
        return p->convertFrom0to1(p->getValue());
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace qiro::render
