/*
 * Finds the format and audio of a RIFF or RF64 WAV stream and decodes its frames into 32-bit
 * words. open lets Layout::scan walk the chunks, which gives either a complete, readable layout or
 * nothing. The constructor copies that layout into the reader's fields, and readSamples uses them
 * to seek, read blocks of interleaved frames and pass each wanted channel to decode. The usable
 * length never exceeds the bytes present, and the length the header claims is kept beside it.
 */
#include "WavReader.h"

#include <cstring>
#include <optional>

namespace qiro::render
{
namespace
{

constexpr juce::uint32 UNKNOWN_SIZE = 0xFFFFFFFFu; // what a stream puts where it cannot know a size

// Packs the four letters in the byte order readInt uses, so an id read from the stream compares as
// a plain integer.
juce::uint32 chunkId(const char* name)
{
    return juce::ByteOrder::littleEndianInt(name);
}

// WAVE_FORMAT_EXTENSIBLE names its sample format by a GUID whose last twelve bytes are these.
bool isStandardSubFormat(const juce::uint8* guidTail)
{
    static const juce::uint8 tail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    return std::memcmp(guidTail, tail, sizeof(tail)) == 0;
}

} // namespace

// The defaults describe an unreadable file, so a format chunk that is too short or of an unknown
// kind is turned down by isReadable without an error path of its own.
struct WavReader::Layout
{
    int formatTag = 0; // 1 integer PCM, 3 float
    int numChannels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0.0;
    juce::int64 dataStart = -1;
    juce::int64 length = 0;        // frames really there
    juce::int64 claimedLength = 0; // frames the header claims

    // Stereo at 24 bits gives 2 * 24 / 8 = 6. Call it only after isReadable has passed: two raw
    // 16-bit header fields can multiply past an int.
    int bytesPerFrame() const { return numChannels * bitsPerSample / 8; }

    bool isReadable() const
    {
        // clang-format off
        const bool integer = formatTag == 1 && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24
                                                || bitsPerSample == 32);
        // clang-format on
        const bool floating = formatTag == 3 && (bitsPerSample == 32 || bitsPerSample == 64);
        return (integer || floating) && numChannels > 0 && sampleRate > 0.0 && dataStart >= 0;
    }

    static std::optional<Layout> scan(juce::InputStream& in);

private:
    void readFormat(juce::InputStream& in, juce::uint32 size);
    void setLength(juce::int64 fileSize, juce::uint64 claimedBytes, bool streamed);
};

// Expects the stream at the chunk's body. It may stop anywhere inside it, since scan sets the
// position anew for each chunk.
void WavReader::Layout::readFormat(juce::InputStream& in, juce::uint32 size)
{
    if (size < 16)
        return;
    // The cast to unsigned stops sign extension: 0xFFFE would otherwise arrive as -2 and miss the
    // comparison below.
    formatTag = (juce::uint16) in.readShort();
    numChannels = (juce::uint16) in.readShort();
    sampleRate = (double) (juce::uint32) in.readInt();
    in.skipNextBytes(6); // bytes per second, block align
    bitsPerSample = (juce::uint16) in.readShort();
    // The extensible form needs 40 bytes: the 16 basic ones, 8 of extension fields and the 16-byte
    // GUID.
    if (formatTag == 0xFFFE && size >= 40)
    {
        in.skipNextBytes(8); // extension size, valid bits, channel mask
        juce::uint8 guid[16] {};
        in.read(guid, sizeof(guid));
        // The GUID's first four bytes carry the plain format tag. A foreign GUID yields 0, which
        // isReadable rejects.
        formatTag = isStandardSubFormat(guid + 4) ? (int) juce::ByteOrder::littleEndianInt(guid) : 0;
    }
}

// Needs dataStart and the format to be set. With 4-byte frames, a claim of 4000 bytes and 2802
// present, claimedLength is 1000 and length 700; the odd half frame is dropped. For streamed audio
// the claim means nothing, so both are what is there. The cap of 2^62 keeps a huge claim positive
// as a signed number.
void WavReader::Layout::setLength(juce::int64 fileSize, juce::uint64 claimedBytes, bool streamed)
{
    const auto frame = (juce::int64) bytesPerFrame();
    if (frame <= 0)
        return;
    length = juce::jmax<juce::int64>(0, fileSize - dataStart) / frame;
    // clang-format off
    claimedLength = streamed ? length : (juce::int64) juce::jmin<juce::uint64>(claimedBytes / (juce::uint64) frame,
                                                                               (juce::uint64) 1 << 62);
    // clang-format on
    length = juce::jmin(length, claimedLength);
}

std::optional<WavReader::Layout> WavReader::Layout::scan(juce::InputStream& in)
{
    const auto fileSize = in.getTotalLength();
    const auto riffType = (juce::uint32) in.readInt();
    const auto riffSize = (juce::uint32) in.readInt();
    const bool rf64 = riffType == chunkId("RF64");
    if ((riffType != chunkId("RIFF") && !rf64) || (juce::uint32) in.readInt() != chunkId("WAVE"))
        return std::nullopt;

    Layout layout;
    juce::uint64 dataSize64 = 0, claimed = 0;
    bool haveFormat = false, streamed = false;
    // The first chunk follows the 12 bytes of "RIFF", size and "WAVE". A stream of unknown length
    // (-1) never enters the loop and is rejected.
    for (juce::int64 pos = 12; pos + 8 <= fileSize;)
    {
        in.setPosition(pos);
        const auto id = (juce::uint32) in.readInt();
        const auto size = (juce::uint32) in.readInt();
        const auto body = pos + 8;

        if (id == chunkId("ds64") && rf64 && size >= 28)
        {
            in.skipNextBytes(8); // the RIFF size
            dataSize64 = (juce::uint64) in.readInt64();
        }
        else if (id == chunkId("fmt "))
        {
            layout.readFormat(in, size);
            haveFormat = true;
        }
        else if (id == chunkId("data"))
        {
            layout.dataStart = body;
            claimed = size;
            // In plain RIFF this size means the writer did not know it; in RF64 it is the usual
            // pointer to the size in ds64.
            streamed = size == UNKNOWN_SIZE && !rf64;
            if (rf64 && size == UNKNOWN_SIZE)
            {
                claimed = dataSize64;
                // Also covers an RF64 file whose ds64 chunk is absent, since dataSize64 is then
                // still 0.
                streamed = dataSize64 == 0 || dataSize64 == ~(juce::uint64) 0;
            }
            // An empty data chunk in a header that was never finished: the audio follows to the end.
            if (size == 0)
                streamed = riffSize == 0 || riffSize == UNKNOWN_SIZE || (juce::int64) riffSize + 8 < fileSize;
            // Chunks after the audio are not visited once the format is known.
            if (haveFormat)
                break;
            // The format would have to follow audio of unknown size, or of more bytes than there
            // are (compared unsigned: a 64-bit size from a damaged header is no offset).
            if (streamed || claimed > (juce::uint64)(fileSize - body))
                return std::nullopt;
            // Chunks are padded to an even length: 5 bytes of data occupy 6. The check above has
            // bounded claimed, so the cast cannot turn negative.
            pos = body + (juce::int64) claimed + (juce::int64)(claimed & 1);
            continue;
        }
        // Without a size there is no telling where the next chunk starts.
        if (size == UNKNOWN_SIZE)
            break;
        pos = body + (juce::int64) size + (juce::int64)(size & 1);
    }
    if (!haveFormat || layout.dataStart < 0)
        return std::nullopt;
    // A frame's size is only computed for a format read here: a damaged header's counts multiply
    // past any integer.
    if (!layout.isReadable())
        return std::nullopt;
    layout.setLength(fileSize, claimed, streamed);
    return layout;
}

// Takes the stream over only on success; after a null result the caller still owns it, though its
// position has moved.
std::unique_ptr<WavReader> WavReader::open(std::unique_ptr<juce::InputStream>& stream)
{
    if (stream == nullptr)
        return nullptr;
    stream->setPosition(0);
    const auto layout = Layout::scan(*stream);
    if (!layout)
        return nullptr;
    return std::unique_ptr<WavReader>(new WavReader(stream.release(), *layout));
}

WavReader::WavReader(juce::InputStream* stream, const Layout& layout)
    : juce::AudioFormatReader(stream, "WAV file"), dataStart(layout.dataStart), bytesPerFrame(layout.bytesPerFrame())
{
    sampleRate = layout.sampleRate;
    numChannels = (unsigned int) layout.numChannels;
    bitsPerSample = (unsigned int) layout.bitsPerSample;
    usesFloatingPointData = layout.formatTag == 3;
    lengthInSamples = layout.length;
    claimedLength = layout.claimedLength;
}

bool WavReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                            juce::int64 startSampleInFile, int numSamples)
{
    // Lowers numSamples when the range runs past the end and zeroes the destination: from frame
    // 900 of 1000, a request for 200 becomes 100. It can drop to zero or below, hence the test
    // that follows.
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                      numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    input->setPosition(dataStart + startSampleInFile * bytesPerFrame);
    const int bytesPerSample = (int) bitsPerSample / 8;
    // About 8 KB at a time: 1365 frames of 6 bytes. At least one frame is taken, because many
    // channels can make a single frame larger than that.
    const int framesPerChunk = juce::jmax(1, 8192 / bytesPerFrame);
    juce::HeapBlock<char> bytes((size_t) (framesPerChunk * bytesPerFrame));

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin(framesPerChunk, numSamples - done);
        const int wanted = n * bytesPerFrame;
        // An error counts as nothing read. The missing bytes are zeroed so that no uninitialised
        // memory is decoded, and the call still returns true.
        const int got = juce::jmax(0, input->read(bytes, wanted));
        if (got < wanted)
            std::memset(bytes + got, 0, (size_t) (wanted - got));

        for (int c = 0; c < numDestChannels; ++c)
        {
            // A null entry marks a channel the caller does not want.
            int* dest = destChannels[c];
            if (dest == nullptr)
                continue;
            dest += startOffsetInDestBuffer + done;
            if (c >= (int) numChannels)
            {
                std::memset(dest, 0, sizeof(int) * (size_t) n);
                continue;
            }
            // Samples are interleaved, so at 24 bits the second channel starts 3 bytes into the
            // frame.
            decode(bytes + c * bytesPerSample, dest, n);
        }
        done += n;
    }
    return true;
}

namespace
{

// One channel of n frames, `stride` bytes apart, into 32-bit words.
template <typename Decode>
void decodeEach(const char* bytes, int stride, int* dest, int n, Decode decode)
{
    const auto* b = reinterpret_cast<const juce::uint8*>(bytes);
    for (int i = 0; i < n; ++i, b += stride)
        dest[i] = decode(b);
}

// Copies the bit pattern instead of converting: 1.0f becomes 0x3F800000, not 1. The caller reads
// the words as floats when usesFloatingPointData is set.
int floatBits(float f)
{
    int bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

} // namespace

// bytes points at the channel's sample in the first frame; stepping by a whole frame stays on that
// channel.
void WavReader::decode(const char* bytes, int* dest, int n) const
{
    const int stride = bytesPerFrame;
    if (usesFloatingPointData && bitsPerSample == 64)
        return decodeEach(bytes, stride, dest, n, [](const juce::uint8* b) {
            const auto bits = juce::ByteOrder::littleEndianInt64(b);
            double d = 0.0;
            std::memcpy(&d, &bits, sizeof(d));
            const double largest = std::numeric_limits<float>::max();
            // Casting a double beyond float's range is undefined, so larger values are held to the
            // largest float.
            return floatBits((float) juce::jlimit(-largest, largest, d));
        });
    // Integer samples are handed on left-justified in 32 bits, as the framework's readers do;
    // 32-bit floats as their bits.
    switch (bitsPerSample)
    {
        case 8:
            // 8-bit WAV samples are unsigned around 128: byte 128 gives 0, byte 0 gives -2^31 and
            // byte 255 gives 127 * 2^24.
            return decodeEach(bytes, stride, dest, n, [](const juce::uint8* b) { return ((int) b[0] - 128) * (1 << 24); });
        case 16:
            // clang-format off
            return decodeEach(bytes, stride, dest, n, [](const juce::uint8* b)
                              { return (int) (juce::int16) juce::ByteOrder::littleEndianShort(b) * (1 << 16); });
            // clang-format on
        case 24:
            // The 24-bit value is already sign-extended, so multiplying by 256 keeps its sign: -1
            // becomes -256.
            return decodeEach(bytes, stride, dest, n,
                              [](const juce::uint8* b) { return juce::ByteOrder::littleEndian24Bit(b) * (1 << 8); });
        // Only 32-bit samples arrive here, since isReadable admits no other widths; integers and
        // floats alike pass through unchanged.
        default:
            return decodeEach(bytes, stride, dest, n,
                              [](const juce::uint8* b) { return (int) juce::ByteOrder::littleEndianInt(b); });
    }
}

} // namespace qiro::render
