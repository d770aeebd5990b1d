/*
 * Computes which bins each screen band reads, choosing per band between out of range, interpolated
 * and averaged. BandTable sizes the arrays first, since the static build writes BANDS entries
 * through bare pointers.
 */
#include "BandMap.h"

#include <algorithm>
#include <cmath>

namespace denoise
{

namespace
{
constexpr double PI = 3.14159265358979323846;
constexpr double LOW_HZ = 20.0;     // centre of the lowest band
constexpr double SPAN = 1000.0;     // highest centre over the lowest: 20 kHz
constexpr double NARROW_BINS = 1.5; // a band narrower than this reads two bins interpolated
} // namespace

void BandTable::build(int n, double fs)
{
    bLo.assign(BandMap::BANDS, 0);
    bHi.assign(BandMap::BANDS, 0);
    bFr.assign(BandMap::BANDS, 0.0);
    refDb = BandMap::refDbFor(n);
    BandMap::build(n, fs, bLo.data(), bHi.data(), bFr.data());
}

double BandMap::centreHz(int band) noexcept
{
    return LOW_HZ * std::pow(SPAN, band / static_cast<double>(BANDS - 1));
}

void BandMap::build(int n, double fs, int* bLo, int* bHi, double* bFr) noexcept
{
    const int h = n / 2;
    const double binHz = fs / n;
    // Half a band step each way.
    const double r = std::pow(SPAN, 1.0 / (2.0 * (BANDS - 1)));

    for (int b = 0; b < BANDS; ++b)
    {
        const double f = centreHz(b);
        const double xc = f / binHz;
        const double x0 = f / r / binHz;
        const double x1 = f * r / binHz;
        bFr[b] = 0.0;

        if (xc >= h)
        {
            bLo[b] = OUT_OF_RANGE;
            bHi[b] = OUT_OF_RANGE;
        }
        else if (x1 - x0 < NARROW_BINS)
        {
            // With n = 2048 at 48 kHz a bin is 23.44 Hz, so the 20 Hz band sits at 0.853: bin 0,
            // weight 0.853 on bin 1. As xc is below h, the upper bin is at most h.
            const double k = std::floor(xc);
            bLo[b] = static_cast<int>(k);
            bHi[b] = INTERPOLATED;
            bFr[b] = xc - k;
        }
        else
        {
            // At least 1.5 bins wide, the range holds a whole bin, so the mean is never empty.
            bLo[b] = static_cast<int>(std::ceil(x0));
            bHi[b] = std::min(h, static_cast<int>(std::floor(x1)));
        }
    }
}

double BandMap::refDbFor(int n) noexcept
{
    return 10.0 * std::log10(2.0 * n / (PI * PI));
}

} // namespace denoise
