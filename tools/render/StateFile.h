#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qiro::render
{

// A plug-in state block kept in a file, as a host keeps it in a project.
struct StateFile
{
    // Reads the block, from a saved state or from the component state of a VST3 preset of this
    // plug-in; fails when the file cannot be read or holds no state block.
    static bool read(const juce::File& file, juce::MemoryBlock& block, juce::String& error);

    // The root tag of a block read earlier: which product's state it is.
    static juce::String rootTag(const juce::MemoryBlock& block);

    // Hands a block read earlier to the processor.
    static void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& block);

    // The processor's current state, written to `file` and flushed to the disk; `target` is the
    // name the user gave (`file` may be a temporary file beside it), used in the error. Fails
    // when the processor has no state or the file could not be written whole.
    static bool write(juce::AudioProcessor& processor, const juce::File& file, const juce::File& target,
                      juce::String& error);
};

} // namespace qiro::render
