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

WavWriter::WavWriter(juce::OutputStream* stream, double rate, int channels, int bits, bool isFloat)
    : juce::AudioFormatWriter(stream, "WAV file", rate, (unsigned int) channels, (unsigned int) bits),
      headerPosition(stream->getPosition())
{
    usesFloatingPointData = isFloat;
    writeHeader();
}

WavWriter::~WavWriter()
{
    if ((dataBytes & 1) != 0)
        output->writeByte(0);   // chunks have even lengths
    writeHeader();
    output->flush();
}

void WavWriter::writeHeader()
{
    if (output->getPosition() != headerPosition && ! output->setPosition(headerPosition))
    {
        failed = true;
        return;
    }
    const int frameBytes = (int) (numChannels * bitsPerSample / 8);
    const juce::uint64 riffSize = HEADER_BYTES - 8 + dataBytes + (dataBytes & 1);
    const bool rf64 = riffSize > RIFF_LIMIT;

    writeChunkHeader(*output, rf64 ? "RF64" : "RIFF", rf64 ? 0xFFFFFFFFu : (juce::uint32) riffSize);
    output->write("WAVE", 4);
    if (rf64)
    {
        writeChunkHeader(*output, "ds64", 28);
        output->writeInt64((juce::int64) riffSize);
        output->writeInt64((juce::int64) dataBytes);
        output->writeInt64((juce::int64) (dataBytes / (juce::uint64) frameBytes));
        output->writeInt(0);    // no table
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
    output->writeInt((int) sampleRate);
    output->writeInt((int) (sampleRate * frameBytes));
    output->writeShort((short) frameBytes);
    output->writeShort((short) bitsPerSample);
    writeChunkHeader(*output, "data", rf64 ? 0xFFFFFFFFu : (juce::uint32) dataBytes);
}

void WavWriter::encode(int sample, char* dest) const
{
    // Integers arrive left-justified: the file keeps their top bits; floats keep their bits.
    const auto bits = (juce::uint32) sample;
    switch (bitsPerSample)
    {
        case 8:  dest[0] = (char) ((bits >> 24) ^ 0x80u); break;   // 8-bit WAV is unsigned
        case 16: dest[0] = (char) (bits >> 16); dest[1] = (char) (bits >> 24); break;
        case 24: dest[0] = (char) (bits >> 8); dest[1] = (char) (bits >> 16); dest[2] = (char) (bits >> 24); break;
        default:
            for (int i = 0; i < 4; ++i)
                dest[i] = (char) (bits >> (8 * i));
            break;
    }
}

bool WavWriter::write(const int** samples, int numSamples)
{
    if (failed || numSamples <= 0)
        return ! failed;

    const int bytesPerSample = (int) bitsPerSample / 8;
    const size_t needed = (size_t) numSamples * numChannels * (size_t) bytesPerSample;
    if (needed > bytesSize)
    {
        bytes.malloc(needed);
        bytesSize = needed;
    }
    for (int c = 0; c < (int) numChannels; ++c)
    {
        const int* source = samples[c];
        char* dest = bytes + c * bytesPerSample;
        for (int i = 0; i < numSamples; ++i, dest += (int) numChannels * bytesPerSample)
            encode(source != nullptr ? source[i] : 0, dest);
    }
    if (! output->write(bytes, needed))
    {
        failed = true;
        return false;
    }
    dataBytes += needed;
    return true;
}

} // namespace qiro::render
