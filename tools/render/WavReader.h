#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qiro::render
{

// Reads WAV files (RIFF or RF64): integer PCM of 8, 16, 24 and 32 bits and float of 32 and 64
// bits (64-bit float comes out as 32-bit float). Its length is what the file really holds: a
// stream written through a pipe, whose header gives 0 or 0xFFFFFFFF as the data size, is read
// to the end of the file, and a file cut short (or whose header claims more than it has) ends
// where its audio ends instead of being padded with silence.
class WavReader : public juce::AudioFormatReader
{
public:
    // Null (the stream left with the caller) when the stream holds no WAV audio read here;
    // otherwise the reader owns the stream.
    static std::unique_ptr<WavReader> open(std::unique_ptr<juce::InputStream>& stream);

    // The length the header claims; longer than lengthInSamples when the file was cut short.
    juce::int64 claimedLength = 0;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Layout;
    WavReader(juce::InputStream* stream, const Layout& layout);
    // One channel's samples: integers left-justified in 32 bits, or floats' bits.
    void decode(const char* bytes, int* dest, int n) const;

    juce::int64 dataStart = 0;
    int bytesPerFrame = 0;
};

} // namespace qiro::render
