#pragma once

#include <vector>

namespace denoise
{

// The 96 screen bands, log-spaced from 20 Hz to 20 kHz, mapped to the bins of one window size.
// Band b centres on 20 * 1000^(b / 95) Hz and reaches half a band step to each side. A band
// above fs / 2 is out of range; a band narrower than one and a half bins reads the two bins
// around its centre interpolated; a wider one is the mean of the bins it covers.
//
// The window set owns the arrays (bLo, bHi: BANDS ints; bFr: BANDS doubles) and refDb; this is
// a view of them for the band step.
struct BandMap
{
    static constexpr int BANDS = 96;
    static constexpr int OUT_OF_RANGE = -1; // bLo and bHi both
    static constexpr int INTERPOLATED = -2; // in bHi; bins bLo and bLo + 1, weight bFr on the upper

    const int* bLo = nullptr;
    const int* bHi = nullptr;
    const double* bFr = nullptr;
    double refDb = 0.0;

    // The map of a window set with fields of these names held in std::vector.
    template <typename Set>
    static BandMap of(const Set& s) noexcept
    {
        return { s.bLo.data(), s.bHi.data(), s.bFr.data(), s.refDb };
    }

    // Fills the map for window size n at sample rate fs.
    static void build(int n, double fs, int* bLo, int* bHi, double* bFr) noexcept;

    // The level offset that makes a full-scale sine in both channels read 0 dB at its bin.
    static double refDbFor(int n) noexcept;

    static double centreHz(int band) noexcept;
};

// The band map's arrays of one window size, owned by its window set.
struct BandTable
{
    void build(int n, double fs);

    std::vector<int> bLo, bHi; // BANDS each
    std::vector<double> bFr;   // BANDS
    double refDb = 0.0;        // level offset: a full-scale sine reads 0 dB
};

} // namespace denoise
