#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qiro::render
{

// How a file stores its sound: what an output should keep from its input.
struct SampleFormat
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    int bitsPerSample = 24;
    bool isFloat = false;
};

// Reading and writing the renderer's file formats (WAV, AIFF, and FLAC where the build has its
// library: not on Windows), chosen by extension.
class AudioFiles
{
public:
    AudioFiles();

    // The help text's paragraph on the files this build reads and writes.
    static juce::String formatsHelp();

    // Null, with a one-line reason in error, when the file cannot be read as audio. A file that
    // holds less audio than its header claims is read as far as it goes, and `warning` (when
    // given) says so. The messages name the file as `shownAs`, by default its quoted path.
    std::unique_ptr<juce::AudioFormatReader> openForReading(const juce::File& file, juce::String& error,
                                                            juce::String* warning = nullptr,
                                                            const juce::String& shownAs = {});

    static SampleFormat formatOf(const juce::AudioFormatReader& reader);

    // A writer for `file` in the format its extension names, storing `wanted` as closely as
    // that format can (the nearest bit depth it offers; float only as 32-bit WAV float).
    // `extensionOf` names the file whose extension decides the format (a temporary file may
    // carry another one). Null, with a reason in error, when that is impossible.
    std::unique_ptr<juce::AudioFormatWriter> openForWriting(const juce::File& file, const juce::File& extensionOf,
                                                            const SampleFormat& wanted, juce::String& error);

    // A WAV writer on the process's standard output (OUT "-"): its header's sizes are patched
    // at the end where the output can seek, otherwise it is written in the streamed form.
    static std::unique_ptr<juce::AudioFormatWriter> openStandardOutput(const SampleFormat& wanted);

    // The bit depth a format would store for `wanted`; 0 when it cannot store it at all.
    static int storedBitDepth(juce::AudioFormat& format, const SampleFormat& wanted);

    juce::AudioFormat* formatFor(const juce::File& file);

    // Whole-file helpers for the demo and the tests.
    bool readAll(const juce::File& file, juce::AudioBuffer<float>& dest, SampleFormat& format, juce::String& error);
    bool writeAll(const juce::File& file, const juce::AudioBuffer<float>& source, const SampleFormat& format,
                  juce::String& error);

private:
    juce::AudioFormatManager manager;
};

} // namespace qiro::render
