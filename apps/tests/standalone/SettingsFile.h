#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace varnstandalone
{

// The stand-alone's settings file as the tests read and prepare it: the wrapper's XML property
// list, whose "filterState" holds the processor's state block (base-64 in the framework's own
// form, a binary XML block inside).
class SettingsFile
{
public:
    // The values in the file; empty when it is missing or unreadable.
    static SettingsFile load(const juce::File& file);

    bool exists() const { return found; }
    juce::String value(const juce::String& key) const { return values[key]; }
    bool has(const juce::String& key) const { return values.containsKey(key); }
    void set(const juce::String& key, const juce::String& v) { values.set(key, v); }
    bool save(const juce::File& file) const;

    // A parameter's value in the stored processor state, if the state holds it.
    std::optional<double> parameter(const juce::String& id) const;
    // Sets a parameter's value in the stored processor state; false when there is no state.
    bool setParameter(const juce::String& id, double v);

private:
    std::unique_ptr<juce::XmlElement> state() const;
    void setState(const juce::XmlElement& xml);

    bool found = false;
    juce::StringPairArray values;
};

} // namespace varnstandalone
