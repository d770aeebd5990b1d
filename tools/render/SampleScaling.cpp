#include "SampleScaling.h"

#include <cmath>
#include <vector>

namespace qiro::render
{
namespace
{

constexpr float INTEGER_TO_FLOAT = 1.0f / 2147483648.0f; // a left-justified integer's full scale is 2^31

// f as an integer of full scale `full`, left-justified by `step`. Branch-free so that the loop
// over a block vectorises; NaN becomes silence.
int toInteger(float f, double full, int step)
{
    double k = (double) f * full;
    k = k == k ? k : 0.0;
    k = k < -full ? -full : k;
    k = k > full - 1.0 ? full - 1.0 : k;
    return (int) (k + (k < 0.0 ? -0.5 : 0.5)) * step;
}

} // namespace

bool SampleScaling::read(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& dest, juce::int64 start, int n)
{
    const int channels = dest.getNumChannels();
    std::vector<int*> pointers((size_t) channels);
    for (int c = 0; c < channels; ++c)
        pointers[(size_t) c] = reinterpret_cast<int*>(dest.getWritePointer(c));
    // Either integers left-justified in 32 bits or, for float files, the floats themselves.
    if (!reader.read(pointers.data(), channels, start, n, false))
        return false;
    for (int c = 0; c < channels; ++c)
    {
        if (c >= (int) reader.numChannels)
        {
            dest.clear(c, 0, n);
            continue;
        }
        if (!reader.usesFloatingPointData)
            juce::FloatVectorOperations::convertFixedToFloat(dest.getWritePointer(c), pointers[(size_t) c],
                                                             INTEGER_TO_FLOAT, n);
    }
    return true;
}

int SampleScaling::toInteger(float f, int bitsPerSample)
{
    const double full = std::ldexp(1.0, bitsPerSample - 1);
    return qiro::render::toInteger(f, full, 1 << (32 - bitsPerSample));
}

bool SampleScaling::write(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& source, int offset, int n)
{
    const int channels = source.getNumChannels();
    std::vector<const int*> pointers((size_t) channels + 1, nullptr); // the writers stop at a null
    if (writer.isFloatingPoint())
    {
        for (int c = 0; c < channels; ++c)
            pointers[(size_t) c] = reinterpret_cast<const int*>(source.getReadPointer(c, offset));
        return writer.write(pointers.data(), n);
    }

    const int bits = writer.getBitsPerSample();
    const double full = std::ldexp(1.0, bits - 1);
    const int step = 1 << (32 - bits);
    std::vector<int> integers((size_t) (channels * n));
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = source.getReadPointer(c, offset);
        int* dest = integers.data() + (size_t) (c * n);
        for (int i = 0; i < n; ++i)
            dest[i] = qiro::render::toInteger(samples[i], full, step);
        pointers[(size_t) c] = dest;
    }
    return writer.write(pointers.data(), n);
}

} // namespace qiro::render
