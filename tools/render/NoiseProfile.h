#pragma once

#include "Renderer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qiro::render
{

// The engine's noise profile as the renderer handles it: learned by LEARN over a stretch of
// pure noise, kept as the one-line profile text the engine saves and restores, and handed to
// the processor that renders with it.
struct NoiseProfile
{
    // Runs LEARN in `processor` (fresh, ours) over the whole material and returns the profile
    // text; on the engine's own refusal (a stretch too short or silent) returns an empty text
    // with the reason in error.
    static juce::String learn(juce::AudioProcessor& processor, const Renderer::Material& material,
                              const Renderer::Source& source, int blockSize, juce::String& error);

    // Gives the processor the profile; fails when the text is not a profile the engine takes.
    static bool apply(juce::AudioProcessor& processor, const juce::String& text, juce::String& error);

    // The profile a saved state holds, as `fresh` (a processor of ours, not yet used) takes it
    // when the state is loaded; empty when the state holds none.
    static juce::String ofState(juce::AudioProcessor& fresh, const juce::MemoryBlock& state);

    // The text of a profile file, without its line end; fails when the file cannot be read.
    static bool read(const juce::File& file, juce::String& text, juce::String& error);

    // Turns LISTEN on: the output is what the engine removes.
    static bool listen(juce::AudioProcessor& processor, juce::String& error);
};

} // namespace qiro::render
