#include "AudioFiles.h"

namespace qiro::render
{

namespace
{
// FLAC needs its library, which the Windows build does not have.
#if JUCE_USE_FLAC
constexpr const char* readableKinds = "a WAV, AIFF or FLAC file";
constexpr const char* writableExtensions = ".wav, .aif, .aiff or .flac";
#else
constexpr const char* readableKinds = "a WAV or AIFF file";
constexpr const char* writableExtensions = ".wav, .aif or .aiff";
#endif
} // namespace

juce::String AudioFiles::formatsHelp()
{
#if JUCE_USE_FLAC
    return "Files: WAV, AIFF and FLAC (OUT's format follows its extension: .wav, .aif/.aiff, .flac).\n"
           "OUT keeps IN's channels (mono or stereo), sample rate and bit depth where OUT's format can\n"
           "store it (32-bit float stays float in WAV; AIFF and FLAC store at most 24 bits).";
#else
    return "Files: WAV and AIFF (OUT's format follows its extension: .wav, .aif/.aiff); this build\n"
           "has no FLAC. OUT keeps IN's channels (mono or stereo), sample rate and bit depth where\n"
           "OUT's format can store it (32-bit float stays float in WAV; AIFF stores at most 24\n"
           "bits).";
#endif
}

AudioFiles::AudioFiles()
{
    manager.registerFormat(new juce::WavAudioFormat(), true);
    manager.registerFormat(new juce::AiffAudioFormat(), false);
#if JUCE_USE_FLAC
    manager.registerFormat(new juce::FlacAudioFormat(), false);
#endif
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::openForReading(const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read '" + file.getFullPathName() + "': no such file";
        return nullptr;
    }
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot read '" + file.getFullPathName() + "': permission denied or not readable";
        return nullptr;
    }

    // The content decides, whatever the extension says.
    std::unique_ptr<juce::AudioFormatReader> reader;
    for (auto* format : manager)
    {
        stream->setPosition(0);
        reader.reset(format->createReaderFor(stream.get(), false));
        if (reader != nullptr)
        {
            stream.release();   // the reader owns it now
            break;
        }
    }
    if (reader == nullptr)
    {
        error = "cannot read '" + file.getFullPathName() + "': not " + readableKinds;
        return nullptr;
    }

    auto format = formatOf(*reader);
    if (format.numChannels < 1 || format.sampleRate <= 0.0 || reader->lengthInSamples < 0)
    {
        error = "cannot read '" + file.getFullPathName() + "': it holds no usable audio";
        return nullptr;
    }
    return reader;
}

SampleFormat AudioFiles::formatOf(const juce::AudioFormatReader& reader)
{
    SampleFormat f;
    f.sampleRate = reader.sampleRate;
    f.numChannels = (int) reader.numChannels;
    f.bitsPerSample = (int) reader.bitsPerSample;
    f.isFloat = reader.usesFloatingPointData;
    return f;
}

juce::AudioFormat* AudioFiles::formatFor(const juce::File& file)
{
    return manager.findFormatForFileExtension(file.getFileExtension());
}

int AudioFiles::storedBitDepth(juce::AudioFormat& format, const SampleFormat& wanted)
{
    auto depths = format.getPossibleBitDepths();
    if (depths.isEmpty())
        return 0;
    // The input's own depth, else the nearest deeper one, else the deepest there is.
    if (depths.contains(wanted.bitsPerSample))
        return wanted.bitsPerSample;
    for (auto d : depths)
        if (d >= wanted.bitsPerSample)
            return d;
    return depths.getLast();
}

std::unique_ptr<juce::AudioFormatWriter> AudioFiles::openForWriting(const juce::File& file,
                                                                    const juce::File& extensionOf,
                                                                    const SampleFormat& wanted,
                                                                    juce::String& error)
{
    auto* format = formatFor(extensionOf);
    if (format == nullptr)
    {
        error = "cannot write '" + extensionOf.getFullPathName()
                + "': unknown format (use " + writableExtensions + ")";
        return nullptr;
    }
    if ((wanted.numChannels == 1 && ! format->canDoMono()) || (wanted.numChannels == 2 && ! format->canDoStereo()))
    {
        error = "cannot write '" + extensionOf.getFullPathName() + "': the format cannot store "
                + juce::String(wanted.numChannels) + " channels";
        return nullptr;
    }

    const int bits = storedBitDepth(*format, wanted);
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (stream->openedOk() && ! (stream->setPosition(0) && stream->truncate().wasOk()))
        stream = std::make_unique<juce::FileOutputStream>(juce::File());
    if (! stream->openedOk())
    {
        error = "cannot write '" + extensionOf.getFullPathName() + "': "
                + stream->getStatus().getErrorMessage();
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), wanted.sampleRate, (unsigned int) wanted.numChannels, bits, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write '" + extensionOf.getFullPathName() + "' as " + format->getFormatName() + " at "
                + juce::String(wanted.sampleRate) + " Hz, " + juce::String(bits) + " bits";
        return nullptr;
    }
    stream.release();   // the writer owns it now
    return writer;
}

bool AudioFiles::readAll(const juce::File& file, juce::AudioBuffer<float>& dest, SampleFormat& format,
                         juce::String& error)
{
    auto reader = openForReading(file, error);
    if (reader == nullptr)
        return false;
    format = formatOf(*reader);
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "'" + file.getFullPathName() + "' is too long to read whole";
        return false;
    }
    dest.setSize(format.numChannels, (int) reader->lengthInSamples);
    if (! reader->read(&dest, 0, dest.getNumSamples(), 0, true, true))
    {
        error = "cannot read '" + file.getFullPathName() + "': the data is damaged";
        return false;
    }
    return true;
}

bool AudioFiles::writeAll(const juce::File& file, const juce::AudioBuffer<float>& source, const SampleFormat& format,
                          juce::String& error)
{
    auto writer = openForWriting(file, file, format, error);
    if (writer == nullptr)
        return false;
    if (! writer->writeFromAudioSampleBuffer(source, 0, source.getNumSamples()))
    {
        error = "cannot write '" + file.getFullPathName() + "'";
        return false;
    }
    return true;
}

} // namespace qiro::render
