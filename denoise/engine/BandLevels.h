#pragma once

#include "BandMap.h"

namespace denoise
{

// The screen's four level lists for one window, band by band, and the reduction reading.
// Audio thread; nothing here allocates.
class BandLevels
{
public:
    enum class List
    {
        input = 0,
        output = 1,
        noise = 2,
        gain = 3
    };
    static constexpr int LISTS = 4;
    static constexpr int SIZE = LISTS * BandMap::BANDS;
    static constexpr float OUT_OF_RANGE_DB = -200.0f;

    // psd and gain: the window's power and applied gain per bin; the noise source per bin is
    // noise[k] * noiseScale (the tracked or learned noise with scale 1, or the sums heard while
    // learning with scale 1 / windows). With cut (LISTEN) the output is what the gains take away.
    // Returns the reduction reading: the mean of the bands' gain reductions in dB, or 0.
    double compute(const double* psd, const double* gain, const double* noise, double noiseScale,
                   bool cut, const BandMap& map) noexcept;

    // Input, output, noise and gain levels in dB, BANDS each, in that order.
    const float* all() const noexcept { return levels; }
    float level(List list, int band) const noexcept
    {
        return levels[static_cast<int>(list) * BandMap::BANDS + band];
    }

private:
    void set(List list, int band, double v) noexcept
    {
        levels[static_cast<int>(list) * BandMap::BANDS + band] = static_cast<float>(v);
    }

    float levels[SIZE] {};
};

} // namespace denoise
