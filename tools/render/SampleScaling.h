#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qiro::render
{

// Moves samples between files and float buffers with one scale both ways: an integer k of a
// b-bit file is k / 2^(b-1) as a float, and a float f is written as round(f * 2^(b-1)), held
// to the integer range. A file read and written back unchanged is therefore identical, which
// the framework's own conversions (scaled by 2^31 - 1 one way, cut to the top bits the other)
// are not. 32-bit integers keep the 24 significant bits a float holds.
struct SampleScaling
{
    // Reads the reader's samples [start, start + n) into dest's first n samples; channels the
    // file lacks come out silent.
    static bool read(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& dest, juce::int64 start, int n);

    // Writes n samples of source, from offset on.
    static bool write(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& source, int offset, int n);

    // The sample of a b-bit integer file for f, left-justified in 32 bits.
    static int toInteger(float f, int bitsPerSample);
};

} // namespace qiro::render
