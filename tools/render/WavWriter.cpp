#include "WavWriter.h"

#include <cstring>

namespace qiro::render
{
namespace
{

void writeChunkHeader(juce::OutputStream& out, const char* id, juce::uint32 size)
{
    out.write(id, 4);
    out.writeInt((int) size);
}

// RIFF and WAVE, a 60-byte chunk that holds either padding or the RF64 sizes, the format chunk
// and the data chunk's header: the audio always starts at the same offset.
constexpr juce::uint64 HEADER_BYTES = 12 + 60 + 24 + 8;
constexpr juce::uint64 RIFF_LIMIT = 0xFFFFFFFFu;

} // namespace

WavWriter::WavWriter(juce::OutputStream* stream, double rate, int channels, int bits, bool isFloat, bool isStreamed)
    : juce::AudioFormatWriter(stream, "WAV file", rate, (unsigned int) channels, (unsigned int) bits),
      headerPosition(stream->getPosition()), streamed(isStreamed)
{
    usesFloatingPointData = isFloat;
    writeHeader();
}

WavWriter::~WavWriter()
{
    if ((dataBytes & 1) != 0)
        output->writeByte(0); // chunks have even lengths
    if (!streamed)
        writeHeader();
    output->flush();
}

void WavWriter::writeHeader()
{
    if (output->getPosition() != headerPosition && !output->setPosition(headerPosition))
    {
        failed = true;
        return;
    }
    const int frameBytes = (int) (numChannels * bitsPerSample / 8);
    const juce::uint64 riffSize = HEADER_BYTES - 8 + dataBytes + (dataBytes & 1);
    const bool rf64 = riffSize > RIFF_LIMIT && !streamed;

    writeChunkHeader(*output, rf64 ? "RF64" : "RIFF", rf64 || streamed ? 0xFFFFFFFFu : (juce::uint32) riffSize);
    output->write("WAVE", 4);
    if (rf64)
    {
        writeChunkHeader(*output, "ds64", 28);
        output->writeInt64((juce::int64) riffSize);
        output->writeInt64((juce::int64) dataBytes);
        output->writeInt64((juce::int64)(dataBytes / (juce::uint64) frameBytes));
        output->writeInt(0); // no table
        writeChunkHeader(*output, "JUNK", 16);
        output->writeRepeatedByte(0, 16);
    }
    else
    {
        writeChunkHeader(*output, "JUNK", 52);
        output->writeRepeatedByte(0, 52);
    }

    writeChunkHeader(*output, "fmt ", 16);
    output->writeShort(usesFloatingPointData ? 3 : 1);
    output->writeShort((short) numChannels);
    // The header's fields are 32-bit unsigned; a rate beyond them (only a damaged input has one)
    // is held to them rather than wrapped.
    const auto rate = (juce::uint64) juce::jlimit(0.0, (double) RIFF_LIMIT, sampleRate);
    output->writeInt((int) (juce::uint32) rate);
    output->writeInt((int) (juce::uint32) juce::jmin<juce::uint64>(rate * (juce::uint64) frameBytes, RIFF_LIMIT));
    output->writeShort((short) frameBytes);
    output->writeShort((short) bitsPerSample);
    writeChunkHeader(*output, "data", rf64 || streamed ? 0xFFFFFFFFu : (juce::uint32) dataBytes);
}

namespace
{

// One channel of n samples into frames `stride` bytes apart, the sample's low `bytes` bytes
// after dropping `shift` bits.
template <int BYTES, int SHIFT, juce::uint32 FLIP = 0>
void encodeEach(const int* source, char* dest, int stride, int n)
{
    for (int i = 0; i < n; ++i, dest += stride)
    {
        const auto bits = (source != nullptr ? (juce::uint32) source[i] : 0u) ^ FLIP;
        for (int k = 0; k < BYTES; ++k)
            dest[k] = (char) (bits >> (SHIFT + 8 * k));
    }
}

} // namespace

void WavWriter::encode(const int* source, char* dest, int n) const
{
    // Integers arrive left-justified: the file keeps their top bits; floats keep their bits.
    const int stride = (int) (numChannels * bitsPerSample / 8);
    // clang-format off
    switch (bitsPerSample)
    {
        case 8:  return encodeEach<1, 24, 0x80000000u>(source, dest, stride, n);    // 8-bit WAV is unsigned
        case 16: return encodeEach<2, 16>(source, dest, stride, n);
        case 24: return encodeEach<3, 8>(source, dest, stride, n);
        default: return encodeEach<4, 0>(source, dest, stride, n);
    }
    // clang-format on
}

bool WavWriter::write(const int** samples, int numSamples)
{
    if (failed || numSamples <= 0)
        return !failed;

    const int bytesPerSample = (int) bitsPerSample / 8;
    const size_t needed = (size_t) numSamples * numChannels * (size_t) bytesPerSample;
    if (needed > bytesSize)
    {
        bytes.malloc(needed);
        bytesSize = needed;
    }
    for (int c = 0; c < (int) numChannels; ++c)
        encode(samples[c], bytes + c * bytesPerSample, numSamples);
    if (!output->write(bytes, needed))
    {
        failed = true;
        return false;
    }
    dataBytes += needed;
    return true;
}

} // namespace qiro::render
