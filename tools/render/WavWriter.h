#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qiro::render
{

// Writes WAV files: integer PCM of 8, 16, 24 and 32 bits, or 32-bit float. Its header is written
// at the start and again, with the real sizes, when the writer is deleted; a file whose audio
// outgrows what a RIFF header can state becomes RF64 in the same space. Takes samples as the
// framework's writers do: integers left-justified in 32 bits, or floats. On a stream that cannot
// go back (a pipe) it writes the streamed form instead: 0xFFFFFFFF as the RIFF and data sizes,
// once, which readers take as "to the end of the stream".
class WavWriter : public juce::AudioFormatWriter
{
public:
    // The writer owns the stream.
    WavWriter(juce::OutputStream* stream, double sampleRate, int numChannels, int bitsPerSample, bool isFloat,
              bool streamed = false);
    ~WavWriter() override;

    bool write(const int** samples, int numSamples) override;

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

private:
    void writeHeader();
    void encode(const int* source, char* dest, int n) const;

    const juce::int64 headerPosition;
    const bool streamed;
    juce::uint64 dataBytes = 0;
    juce::HeapBlock<char> bytes;
    size_t bytesSize = 0;
    bool failed = false;
};

} // namespace qiro::render
