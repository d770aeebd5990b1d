#pragma once

#include <juce_core/juce_core.h>

namespace qiro::render
{

// A VST3 preset file (.vstpreset) as hosts save them: the header "VST3", version 1, the
// plug-in's class id as 32 hex characters and the offset of the chunk list; the chunks; the
// list ("List", a count, then per chunk a four-letter id, offset and size, little-endian).
// The component state chunk "Comp" holds the processor's state with the wrapper's own data
// appended.
struct VstPreset
{
    // The Varn plug-in's component class id as preset files spell it, and the full edition's.
    // A preset of either is read; which edition its state belongs to is the state's to say.
    static const char* const CLASS_ID;
    static const char* const FULL_CLASS_ID;

    static bool looksLikePreset(const juce::MemoryBlock& data);

    // The processor's state from a preset of either edition's plug-in; fails for a preset of
    // another plug-in, a damaged file, or one without a component state.
    static bool componentState(const juce::MemoryBlock& data, juce::MemoryBlock& state, juce::String& error);

    // A preset of this plug-in holding one component state (for tests and other tools).
    static juce::MemoryBlock write(const juce::MemoryBlock& componentState);
};

} // namespace qiro::render
