/*
 * Opens audio files for reading and writing, and standard output as WAV, and hands back JUCE
 * readers and writers. Reading goes by content: WavReader tries the stream first, then the
 * manager's other formats, whose length is cut to the frames the file really holds. Writing goes
 * by extension, at the depth storedBitDepth picks from the format's list. readAll and writeAll
 * pass a whole buffer through the same two openers and let SampleScaling move the samples. When a
 * file cannot be opened, the result is null or false and the error string says why.
 */
#include "AudioFiles.h"

#include "SampleScaling.h"
#include "StandardOutputStream.h"
#include "WavReader.h"
#include "WavWriter.h"

#if JUCE_USE_FLAC
#include <FLAC/stream_decoder.h>
#endif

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

// The whole frames an AIFF file holds after the start of its sound data, which the framework's
// reader would otherwise take from the header and pad with silence.
juce::int64 aiffFramesThere(const juce::File& file, const juce::AudioFormatReader& reader)
{
    // A stream of its own, so the reader's position does not move.
    auto in = file.createInputStream();
    // Depths are rounded up to whole bytes: 12-bit stereo takes 2 * ((12 + 7) / 8) = 4 bytes a
    // frame.
    const auto frameBytes = (juce::int64) reader.numChannels * (((juce::int64) reader.bitsPerSample + 7) / 8);
    if (in == nullptr || frameBytes <= 0)
        return reader.lengthInSamples;
    const auto fileSize = in->getTotalLength();
    // Chunks follow the 12 bytes of the FORM header. Each step moves on by at least 8, so the walk
    // ends even on a file of nonsense, and a chunk header cut off by the end is not read.
    for (juce::int64 pos = 12; pos + 8 <= fileSize;)
    {
        in->setPosition(pos);
        const auto id = (juce::uint32) in->readIntBigEndian();
        // Unsigned, so a size of 2 GB or more does not turn negative and send the walk backwards.
        const auto size = (juce::uint32) in->readIntBigEndian();
        if (id == juce::ByteOrder::bigEndianInt("SSND"))
        {
            // Sound data follows the 8-byte chunk header, a 4-byte offset, a 4-byte block size and
            // as many bytes as the offset says. With the chunk at 54 and offset 0 it starts at 70;
            // a 470-byte file of 16-bit stereo then holds 400 / 4 = 100 frames.
            const auto start = pos + 16 + (juce::uint32) in->readIntBigEndian();
            // Counts to the end of the file, including chunks after the sound data, so the result
            // can exceed the true length; the caller takes the smaller of this and the header's. A
            // start beyond the end gives 0.
            return juce::jmax<juce::int64>(0, fileSize - start) / frameBytes;
        }
        // Chunks are padded to an even size: one of 7 bytes takes 8 + 7 + 1 = 16.
        pos += 8 + (juce::int64) size + (juce::int64)(size & 1);
    }
    return reader.lengthInSamples;
}

#if JUCE_USE_FLAC
// How far a FLAC file's audio really goes: the end of the last frame that decodes whole. The
// framework's reader takes the length from the stream's header and pads a cut file with silence.
juce::int64 flacFramesThere(const juce::File& file, const juce::AudioFormatReader& reader)
{
    struct Scan
    {
        // In samples per channel; stays 0 when no frame decodes.
        FLAC__uint64 end = 0;
    } scan;
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return reader.lengthInSamples;
    // Called by libFLAC for each decoded frame, with &scan as data. A frame header gives either
    // its first sample or its frame number; frame 3 of 4096 samples starts at 12288 and ends at
    // 16384.
    auto frameSeen = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data) {
        auto& s = *static_cast<Scan*>(data);
        const auto& h = frame->header;
        const FLAC__uint64 start = h.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                                       ? h.number.sample_number
                                       : (FLAC__uint64) h.number.frame_number * h.blocksize;
        // The furthest end, not a sum of block sizes: a damaged frame in the middle still takes up
        // its time, and the frames after it keep their place.
        s.end = juce::jmax(s.end, start + h.blocksize);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    // A damaged frame is skipped by the decoder, which finds the next one.
    auto damaged = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    juce::int64 there = reader.lengthInSamples;
    // libFLAC will not start without an error callback, which is why the empty one is passed; the
    // metadata callback may be null. If it does not start, the header's length stands.
    if (FLAC__stream_decoder_init_file(decoder, file.getFullPathName().toRawUTF8(), frameSeen, nullptr, damaged, &scan)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        // Decodes the whole file, so opening a FLAC file costs a full pass over it. If decoding
        // stops early, scan keeps what was reached.
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        there = (juce::int64) scan.end;
    }
    FLAC__stream_decoder_delete(decoder);
    return there;
}
#endif

} // namespace

// Tells users what formatFor and storedBitDepth do, so a change to the formats or depths must be
// made here too, in both texts.
juce::String AudioFiles::formatsHelp()
{
#if JUCE_USE_FLAC
    return "Files: WAV, AIFF and FLAC (OUT's format follows its extension: .wav, .aif/.aiff, .flac).\n"
           "OUT keeps IN's channels (mono or stereo), sample rate and bit depth where OUT's format can\n"
           "store it: WAV keeps 8, 16, 24 and 32-bit integer and 32-bit float, 64-bit float WAV is read\n"
           "and written as 32-bit float, AIFF and FLAC store at most 24 bits.";
#else
    return "Files: WAV and AIFF (OUT's format follows its extension: .wav, .aif/.aiff); this build\n"
           "has no FLAC. OUT keeps IN's channels (mono or stereo), sample rate and bit depth where\n"
           "OUT's format can store it: WAV keeps 8, 16, 24 and 32-bit integer and 32-bit float,\n"
           "64-bit float WAV is read and written as 32-bit float, AIFF stores at most 24 bits.";
#endif
}

AudioFiles::AudioFiles()
{
    // The default format. It serves extension lookup and bit depths; openForReading passes over
    // it. The manager owns the formats and offers them in this order.
    manager.registerFormat(new juce::WavAudioFormat(), true);
    manager.registerFormat(new juce::AiffAudioFormat(), false);
#if JUCE_USE_FLAC
    manager.registerFormat(new juce::FlacAudioFormat(), false);
#endif
}

// Returns null with error set, or a reader that owns its stream. The warning may be null and is
// written only when the file is shorter than it claims. The text in shownAs replaces the quoted
// path in messages.
std::unique_ptr<juce::AudioFormatReader> AudioFiles::openForReading(const juce::File& file, juce::String& error,
                                                                    juce::String* warning, const juce::String& shownAs)
{
    const auto name = shownAs.isNotEmpty() ? shownAs : "'" + file.getFullPathName() + "'";
    if (file.isDirectory())
    {
        error = "cannot read " + name + ": it is a folder";
        return nullptr;
    }
    if (!file.existsAsFile())
    {
        error = "cannot read " + name + ": no such file";
        return nullptr;
    }
    std::unique_ptr<juce::InputStream> stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot read " + name + ": permission denied or not readable";
        return nullptr;
    }

    // The content decides, whatever the extension says. WAV files are read by our own reader.
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 claimedLength = 0;
    // WavReader takes the stream only when it succeeds; otherwise it stays here for the formats
    // below.
    if (auto wav = WavReader::open(stream))
    {
        claimedLength = wav->claimedLength;
        reader = std::move(wav);
    }
    for (auto* format : manager)
    {
        // Must come before the stream is used: once a reader exists, the stream here is empty.
        if (reader != nullptr)
            break;
        // What WavReader refused is not offered to the framework's WAV reader.
        if (dynamic_cast<juce::WavAudioFormat*>(format) != nullptr)
            continue;
        // Earlier attempts have moved the position, and each format expects the start of the file.
        stream->setPosition(0);
        // With false, a format that fails does not delete the stream, so the next one can try it.
        reader.reset(format->createReaderFor(stream.get(), false));
        if (reader == nullptr)
            continue;
        stream.release(); // the reader owns it now
        // Kept before the length is cut, for the warning: a header that claims 48000 samples over
        // data for 24000 gives "24000 of 48000".
        claimedLength = reader->lengthInSamples;
        if (dynamic_cast<juce::AiffAudioFormat*>(format) != nullptr)
            reader->lengthInSamples = juce::jmin(reader->lengthInSamples, aiffFramesThere(file, *reader));
#if JUCE_USE_FLAC
        if (dynamic_cast<juce::FlacAudioFormat*>(format) != nullptr)
            reader->lengthInSamples = juce::jmin(reader->lengthInSamples, flacFramesThere(file, *reader));
#endif
    }
    if (reader == nullptr)
    {
        error = "cannot read " + name + ": not " + readableKinds;
        return nullptr;
    }
    if (warning != nullptr && claimedLength > reader->lengthInSamples)
        *warning = name + " is shorter than its header says (" + juce::String(reader->lengthInSamples) + " of "
                   + juce::String(claimedLength) + " samples per channel are there); only those are processed";

    auto format = formatOf(*reader);
    // A length of 0 passes: an empty file is still valid audio.
    if (format.numChannels < 1 || format.sampleRate <= 0.0 || reader->lengthInSamples < 0)
    {
        error = "cannot read " + name + ": it holds no usable audio";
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

// Looks at the name only, so the file need not exist. Null for an unknown extension; the manager
// keeps ownership.
juce::AudioFormat* AudioFiles::formatFor(const juce::File& file)
{
    return manager.findFormatForFileExtension(file.getFileExtension());
}

// Returns 0 when the format lists no depths. The list must be in ascending order, as the first
// deeper entry is taken for the nearest. With 8, 16 and 24 on offer, 12 gives 16 and 32 gives 24.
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

// The format and the name in messages come from extensionOf, while the bytes go to file, so the
// two may differ, as with a temporary file. Format and channels are checked before file is opened,
// so a refusal there leaves its old content alone.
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
    if ((wanted.numChannels == 1 && !format->canDoMono()) || (wanted.numChannels == 2 && !format->canDoStereo()))
    {
        error = "cannot write '" + extensionOf.getFullPathName() + "': the format cannot store "
                + juce::String(wanted.numChannels) + " channels";
        return nullptr;
    }

    const int bits = storedBitDepth(*format, wanted);
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    // JUCE opens an existing file at its end, so without the rewind and cut new audio would follow
    // the old. If either fails, a stream on no file takes its place, which is not open and so ends
    // in the error below.
    if (stream->openedOk() && !(stream->setPosition(0) && stream->truncate().wasOk()))
        stream = std::make_unique<juce::FileOutputStream>(juce::File());
    if (!stream->openedOk())
    {
        error = "cannot write '" + extensionOf.getFullPathName() + "': "
                + stream->getStatus().getErrorMessage();
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer;
    // The float flag needs both a float input and 32 bits: 64-bit float is stored as 32-bit float,
    // while 32-bit integer stays integer.
    if (dynamic_cast<juce::WavAudioFormat*>(format) != nullptr)
        writer = std::make_unique<WavWriter>(stream.get(), wanted.sampleRate, wanted.numChannels, bits,
                                             wanted.isFloat && bits == 32);
    else
        writer.reset(format->createWriterFor(stream.get(), wanted.sampleRate, (unsigned int) wanted.numChannels,
                                             bits, {}, 0));
    // Only createWriterFor can give null. The stream is still held here then, and closes on
    // return.
    if (writer == nullptr)
    {
        error = "cannot write '" + extensionOf.getFullPathName() + "' as " + format->getFormatName() + " at "
                + juce::String(wanted.sampleRate) + " Hz, " + juce::String(bits) + " bits";
        return nullptr;
    }
    stream.release(); // the writer owns it now
    return writer;
}

// There is no extension to go by, so the output is WAV; the local format object only supplies the
// list of depths.
std::unique_ptr<juce::AudioFormatWriter> AudioFiles::openStandardOutput(const SampleFormat& wanted)
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<StandardOutputStream>();
    // Asked before release() gives the stream away. WavWriter has to be told when it cannot seek.
    const bool streamed = !stream->isSeekable();
    const int bits = storedBitDepth(wav, wanted);
    return std::make_unique<WavWriter>(stream.release(), wanted.sampleRate, wanted.numChannels, bits,
                                       wanted.isFloat && bits == 32, streamed);
}

// Sets format as soon as the file opens, so it is filled even if a later step fails. No warning
// string is passed: a cut file is read at its real length without a message.
bool AudioFiles::readAll(const juce::File& file, juce::AudioBuffer<float>& dest, SampleFormat& format,
                         juce::String& error)
{
    auto reader = openForReading(file, error);
    if (reader == nullptr)
        return false;
    format = formatOf(*reader);
    // AudioBuffer counts samples in an int, so a length above 2147483647 would not survive the
    // cast below.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "'" + file.getFullPathName() + "' is too long to read whole";
        return false;
    }
    dest.setSize(format.numChannels, (int) reader->lengthInSamples);
    if (!SampleScaling::read(*reader, dest, 0, dest.getNumSamples()))
    {
        error = "cannot read '" + file.getFullPathName() + "': the data is damaged";
        return false;
    }
    return true;
}

// Replaces what the file held; its own extension picks the format.
bool AudioFiles::writeAll(const juce::File& file, const juce::AudioBuffer<float>& source, const SampleFormat& format,
                          juce::String& error)
{
    auto writer = openForWriting(file, file, format, error);
    if (writer == nullptr)
        return false;
    // SampleScaling serves both directions, so a buffer from readAll goes back on the same scale.
    if (!SampleScaling::write(*writer, source, 0, source.getNumSamples()))
    {
        error = "cannot write '" + file.getFullPathName() + "'";
        return false;
    }
    return true;
}

} // namespace qiro::render
