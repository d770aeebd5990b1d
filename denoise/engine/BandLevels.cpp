/*
 * Turns one window's spectrum into band levels in dB for the screen. compute() averages or
 * interpolates the bins of each band into four powers, takes all the logarithms in one call, then
 * stores the levels and returns the mean reduction.
 */
#include "BandLevels.h"

#include "VectorLog.h"

#include <cmath>

namespace denoise
{

namespace
{

// Keep the logarithms finite: a power floor (-200 dB) and a gain floor (-100 dB).
constexpr double POWER_GUARD = 1e-20;
constexpr double GAIN_GUARD = 1e-10;

// 10 log10(x) = ln(x) * 10 / ln(10).
constexpr double DB_PER_NEPER_POWER = 10.0 / M_LN10;

struct BandPowers
{
    double in = 0.0, out = 0.0, gainPow = 0.0, noise = 0.0;
};

// Share of a bin's power that reaches the output. A gain of 0.25 passes 0.0625, or 0.5625 when
// listening to what is cut.
double passed(double g, bool cut) noexcept
{
    const double w = cut ? 1.0 - g : g;
    return w * w;
}

} // namespace

double BandLevels::compute(const double* psd, const double* gain, const double* noise, double noiseScale,
                           bool cut, const BandMap& map) noexcept
{
    // The bands' powers first, then all their logarithms in one vector pass.
    constexpr int LISTS_PER_BAND = 4;
    double powers[LISTS_PER_BAND * BandMap::BANDS];
    double logs[LISTS_PER_BAND * BandMap::BANDS];
    int bandOf[BandMap::BANDS];
    // Bands in range are packed to the front, with bandOf remembering where each belongs, so no
    // logarithm is spent on the others.
    int used = 0;

    for (int b = 0; b < BandMap::BANDS; ++b)
    {
        const int lo = map.bLo[b];
        const int hi = map.bHi[b];
        // A negative low bin marks a band out of range. It gets fixed levels and stays out of the
        // reduction mean.
        if (lo < 0)
        {
            set(List::input, b, OUT_OF_RANGE_DB);
            set(List::output, b, OUT_OF_RANGE_DB);
            set(List::noise, b, OUT_OF_RANGE_DB);
            set(List::gain, b, 0.0);
            continue;
        }

        BandPowers p;
        if (hi == BandMap::INTERPOLATED)
        {
            const double t = map.bFr[b];
            const int k0 = lo, k1 = lo + 1;
            p.in = psd[k0] * (1.0 - t) + psd[k1] * t;
            // Gains are squared before blending, as powers are: halfway between gains 1 and 0 this
            // gives 0.5, about -3 dB.
            p.gainPow = gain[k0] * gain[k0] * (1.0 - t) + gain[k1] * gain[k1] * t;
            p.out = psd[k0] * passed(gain[k0], cut) * (1.0 - t) + psd[k1] * passed(gain[k1], cut) * t;
            p.noise = (noise[k0] * (1.0 - t) + noise[k1] * t) * noiseScale;
        }
        else
        {
            for (int k = lo; k <= hi; ++k)
            {
                p.in += psd[k];
                // Weighted bin by bin, since the loud bins of a band may have quite different
                // gains from the quiet ones.
                p.out += psd[k] * passed(gain[k], cut);
                p.gainPow += gain[k] * gain[k];
                p.noise += noise[k];
            }
            const double count = hi - lo + 1;
            p.in /= count;
            p.out /= count;
            p.gainPow /= count;
            p.noise = p.noise / count * noiseScale;
        }

        double* at = powers + LISTS_PER_BAND * used;
        at[0] = p.in + POWER_GUARD;
        at[1] = p.out + POWER_GUARD;
        at[2] = p.noise + POWER_GUARD;
        at[3] = p.gainPow + GAIN_GUARD;
        bandOf[used++] = b;
    }

    naturalLogs(powers, logs, LISTS_PER_BAND * used);
    double reductionSum = 0.0;
    for (int i = 0; i < used; ++i)
    {
        const int b = bandOf[i];
        const double* l = logs + LISTS_PER_BAND * i;
        set(List::input, b, DB_PER_NEPER_POWER * l[0] - map.refDb);
        set(List::output, b, DB_PER_NEPER_POWER * l[1] - map.refDb);
        set(List::noise, b, DB_PER_NEPER_POWER * l[2] - map.refDb);
        // l[3] comes from a squared gain, so the power formula gives the usual gain in dB: 0.5
        // reads about -6 dB. It is a ratio and takes no reference level.
        const double gainDb = DB_PER_NEPER_POWER * l[3];
        set(List::gain, b, gainDb);
        reductionSum -= gainDb;
    }

    // Without a band in range, or with a net boost, the reading is 0. This also absorbs
    // GAIN_GUARD, which lifts a gain of exactly 1 slightly above 0 dB.
    return (used > 0 && reductionSum > 0.0) ? reductionSum / used : 0.0;
}

} // namespace denoise
