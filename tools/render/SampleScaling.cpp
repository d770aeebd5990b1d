#include "SampleScaling.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace qiro::render
{
namespace
{

constexpr float INTEGER_TO_FLOAT = 1.0f / 2147483648.0f;   // a left-justified integer's full scale is 2^31

} // namespace

bool SampleScaling::read(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& dest, juce::int64 start, int n)
{
    const int channels = dest.getNumChannels();
    std::vector<int*> pointers((size_t) channels);
    for (int c = 0; c < channels; ++c)
        pointers[(size_t) c] = reinterpret_cast<int*>(dest.getWritePointer(c));
    // Either integers left-justified in 32 bits or, for float files, the floats themselves.
    if (! reader.read(pointers.data(), channels, start, n, false))
        return false;
    for (int c = 0; c < channels; ++c)
    {
        if (c >= (int) reader.numChannels)
        {
            dest.clear(c, 0, n);
            continue;
        }
        if (reader.usesFloatingPointData)
            continue;
        float* samples = dest.getWritePointer(c);
        for (int i = 0; i < n; ++i)
        {
            int k = 0;
            std::memcpy(&k, samples + i, sizeof(k));
            samples[i] = (float) k * INTEGER_TO_FLOAT;
        }
    }
    return true;
}

int SampleScaling::toInteger(float f, int bitsPerSample)
{
    const double full = std::ldexp(1.0, bitsPerSample - 1);
    const double k = std::isnan(f) ? 0.0 : juce::jlimit(-full, full - 1.0, std::round((double) f * full));
    return (int) ((juce::int64) k * ((juce::int64) 1 << (32 - bitsPerSample)));
}

bool SampleScaling::write(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& source, int offset, int n)
{
    const int channels = source.getNumChannels();
    std::vector<const int*> pointers((size_t) channels + 1, nullptr);     // the writers stop at a null
    if (writer.isFloatingPoint())
    {
        for (int c = 0; c < channels; ++c)
            pointers[(size_t) c] = reinterpret_cast<const int*>(source.getReadPointer(c, offset));
        return writer.write(pointers.data(), n);
    }

    const int bits = writer.getBitsPerSample();
    std::vector<int> integers((size_t) (channels * n));
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = source.getReadPointer(c, offset);
        int* dest = integers.data() + (size_t) (c * n);
        for (int i = 0; i < n; ++i)
            dest[i] = toInteger(samples[i], bits);
        pointers[(size_t) c] = dest;
    }
    return writer.write(pointers.data(), n);
}

} // namespace qiro::render
