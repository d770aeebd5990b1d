/*
 * Gathers peak, sum of squares and sample count block by block and turns them into decibels on
 * request.
 */
#include "LevelMeter.h"

#include <cmath>
#include <limits>

namespace qiro::render
{
namespace
{
double toDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}
} // namespace

void LevelMeter::add(const juce::AudioBuffer<float>& block, int offset, int n)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const float* x = block.getReadPointer(c, offset);
        for (int i = 0; i < n; ++i)
        {
            // One NaN or infinity would spoil the totals for good, so it is counted as a silent
            // sample.
            const double v = std::isfinite(x[i]) ? x[i] : 0.0;
            peak = juce::jmax(peak, std::abs(v));
            sumSquares += v * v;
        }
    }
    // Every channel's samples count: 512 stereo frames add 1024.
    count += (juce::int64) n * block.getNumChannels();
}

double LevelMeter::peakDb() const { return toDb(peak); }

double LevelMeter::rmsDb() const { return toDb(count > 0 ? std::sqrt(sumSquares / (double) count) : 0.0); }

juce::String LevelMeter::describe(double db)
{
    return (std::isfinite(db) ? juce::String(db, 1) : juce::String("-inf")) + " dBFS";
}

} // namespace qiro::render
