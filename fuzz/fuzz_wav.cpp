// Any bytes as a WAV file, through the renderer's reader, straight from memory: bytes that are
// not WAV audio read here give no reader and leave the stream with the caller. A reader's
// length is what the bytes hold (never more, never more than the header claims), every sample
// is read in blocks as the renderer reads them, integer samples lie in [-1, 1), 64-bit floats
// are never infinite, samples past the end and channels the file lacks are silent, and a frame
// read on its own is the frame read in sequence. What was read, written back at its depth
// (64-bit float as 32-bit) and read again, is the same audio.
#include "SampleScaling.h"
#include "WavReader.h"
#include "WavWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
using qiro::render::SampleScaling;
using qiro::render::WavReader;

// RIFF and WAVE, the format chunk's header and its 16 bytes, the data chunk's header.
constexpr juce::int64 SMALLEST_HEADER = 12 + 8 + 16 + 8;
constexpr int BLOCK_SAMPLES = 4096; // per block, over all channels

// Kept for the whole run: the buffers grow to the largest block seen and stay, reachable.
struct Run
{
    juce::AudioBuffer<float> read; // every sample of the file, one spare channel
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<float> again;
    juce::MemoryBlock written;
};
Run* run = nullptr;

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_wav: %s\n", what);
    std::abort();
}

bool sameSample(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0 || (std::isnan(a) && std::isnan(b));
}

void checkFormat(const WavReader& reader, size_t size)
{
    const int bits = (int) reader.bitsPerSample;
    const bool known = reader.usesFloatingPointData ? (bits == 32 || bits == 64)
                                                    : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!known)
        fail("a sample format the reader does not read");
    if (reader.numChannels < 1 || reader.numChannels > 65535)
        fail("a channel count a header cannot state");
    if (!std::isfinite(reader.sampleRate) || reader.sampleRate <= 0.0)
        fail("a sample rate that is not positive");
    if (reader.lengthInSamples < 0 || reader.lengthInSamples > reader.claimedLength)
        fail("a length beyond what the header claims");
    const auto frameBytes = (juce::int64) reader.numChannels * bits / 8;
    if (reader.lengthInSamples > ((juce::int64) size - SMALLEST_HEADER) / frameBytes)
        fail("more samples than the bytes hold");
}

void checkSamples(const WavReader& reader, const juce::AudioBuffer<float>& samples, int n)
{
    const int channels = (int) reader.numChannels;
    const int bits = (int) reader.bitsPerSample;
    for (int c = 0; c < channels; ++c)
    {
        const float* x = samples.getReadPointer(c);
        for (int i = 0; i < n; ++i)
        {
            // A 32-bit integer's largest values round to 1 in a float.
            if (!reader.usesFloatingPointData && !(x[i] >= -1.0f && (x[i] < 1.0f || (bits == 32 && x[i] == 1.0f))))
                fail("an integer sample outside [-1, 1)");
            if (reader.usesFloatingPointData && bits == 64 && std::isinf(x[i]))
                fail("a 64-bit float sample made infinite");
        }
    }
}

// Every sample in blocks, then one block past the end: that one must be silent.
void readAll(WavReader& reader, juce::AudioBuffer<float>& all)
{
    const int channels = (int) reader.numChannels;
    const int length = (int) reader.lengthInSamples;
    const int frames = juce::jmax(1, BLOCK_SAMPLES / channels);
    all.setSize(channels + 1, length, false, false, true);
    run->block.setSize(channels + 1, frames, false, false, true);
    for (int start = 0; start < length; start += frames)
    {
        const int n = juce::jmin(frames, length - start);
        if (!SampleScaling::read(reader, run->block, start, n))
            fail("a read failed");
        checkSamples(reader, run->block, n);
        for (int c = 0; c <= channels; ++c)
            all.copyFrom(c, start, run->block, c, 0, n);
        for (int i = 0; i < n; ++i)
            if (run->block.getSample(channels, i) != 0.0f)
                fail("a channel the file lacks is not silent");
    }
    if (!SampleScaling::read(reader, run->block, length, frames))
        fail("a read failed");
    for (int c = 0; c <= channels; ++c)
        for (int i = 0; i < frames; ++i)
            if (run->block.getSample(c, i) != 0.0f)
                fail("a sample past the end is not silent");
}

void checkLastFrameAlone(WavReader& reader, const juce::AudioBuffer<float>& all)
{
    const int last = (int) reader.lengthInSamples - 1;
    if (last < 0)
        return;
    run->block.setSize((int) reader.numChannels, 1, false, false, true);
    if (!SampleScaling::read(reader, run->block, last, 1))
        fail("a read failed");
    for (int c = 0; c < (int) reader.numChannels; ++c)
        if (!sameSample(run->block.getSample(c, 0), all.getSample(c, last)))
            fail("a frame read on its own differs from the same frame read in sequence");
}

void checkWrittenBack(const WavReader& reader, juce::AudioBuffer<float>& all)
{
    const int channels = (int) reader.numChannels;
    const int length = (int) reader.lengthInSamples;
    const bool isFloat = reader.usesFloatingPointData;
    {
        qiro::render::WavWriter writer(new juce::MemoryOutputStream(run->written, false), reader.sampleRate, channels,
                                       isFloat ? 32 : (int) reader.bitsPerSample, isFloat);
        const juce::AudioBuffer<float> file(all.getArrayOfWritePointers(), channels, length);
        if (length > 0 && !SampleScaling::write(writer, file, 0, length))
            fail("writing the audio back failed");
    }
    std::unique_ptr<juce::InputStream> stream =
        std::make_unique<juce::MemoryInputStream>(run->written.getData(), run->written.getSize(), false);
    auto back = WavReader::open(stream);
    if (back == nullptr)
        fail("the file written back does not read");
    if (back->numChannels != reader.numChannels || back->sampleRate != reader.sampleRate
        || back->lengthInSamples != reader.lengthInSamples || back->usesFloatingPointData != isFloat)
        fail("the file written back has another format or length");
    run->again.setSize(channels, juce::jmax(1, length), false, false, true);
    if (length > 0 && !SampleScaling::read(*back, run->again, 0, length))
        fail("a read failed");
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            if (!sameSample(run->again.getSample(c, i), all.getSample(c, i)))
                fail("the audio written back reads differently");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    run = new Run();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream>(data, size, false);
    auto reader = WavReader::open(stream);
    if (reader == nullptr)
    {
        if (stream == nullptr)
            fail("a stream that gave no reader was not left with the caller");
        return 0;
    }
    if (stream != nullptr)
        fail("the reader does not own its stream");
    checkFormat(*reader, size);
    readAll(*reader, run->read);
    checkLastFrameAlone(*reader, run->read);
    checkWrittenBack(*reader, run->read);
    return 0;
}
