#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qiro::render
{

// A plug-in state block kept in a file, as a host keeps it in a project.
struct StateFile
{
    // Reads the block; fails when the file cannot be read or holds no state block.
    static bool read(const juce::File& file, juce::MemoryBlock& block, juce::String& error);

    // Hands a block read earlier to the processor.
    static void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& block);

    // The processor's current state, written to `file`.
    static bool write(juce::AudioProcessor& processor, const juce::File& file, juce::String& error);
};

} // namespace qiro::render
