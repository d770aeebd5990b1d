#include "NoiseTracker.h"

#include "WindowSet.h"

#include <algorithm>
#include <cmath>

namespace denoise
{

namespace
{

double biasFor(int base)
{
    if (base <= 1024)
        return 1.5;
    if (base <= 2048)
        return 1.78;
    return 2.25;
}

void warmUp(WindowSet& s) noexcept
{
    const int nb = s.half + 1;
    const double count = s.tn + 1;
    for (int k = 0; k < nb; ++k)
        s.sm[k] += (s.psd[k] - s.sm[k]) / count;
}

void closeStretch(WindowSet& s) noexcept
{
    const int nb = s.half + 1;
    std::copy(s.actMin.begin(), s.actMin.end(), s.store.begin() + static_cast<long>(s.su) * nb);
    s.su = (s.su + 1) % SUBS;
    s.sf = std::min(s.sf + 1, SUBS);
    std::copy(s.store.begin(), s.store.begin() + nb, s.minSt.begin());
    for (int slot = 1; slot < s.sf; ++slot)
    {
        const double* st = s.store.data() + static_cast<long>(slot) * nb;
        for (int k = 0; k < nb; ++k)
            s.minSt[k] = std::min(s.minSt[k], st[k]);
    }
    std::copy(s.sm.begin(), s.sm.end(), s.actMin.begin());
    s.tv = 0;
}

void runningStep(WindowSet& s) noexcept
{
    const int nb = s.half + 1;
    const double a = s.aS;
    for (int k = 0; k < nb; ++k)
    {
        const double v = a * s.sm[k] + (1.0 - a) * s.psd[k];
        s.sm[k] = v;
        s.actMin[k] = std::min(s.actMin[k], v);
    }
    if (++s.tv >= s.sub)
        closeStretch(s);
}

// Leaves the corrected minimum in nAd and its natural logarithm in lg.
void biasedMinimum(WindowSet& s, double b) noexcept
{
    const int nb = s.half + 1;
    for (int k = 0; k < nb; ++k)
    {
        const double v = b * std::min(s.actMin[k], s.minSt[k]) + 1e-30;
        s.nAd[k] = v;
        s.lg[k] = std::log(v);
    }
}

// Bins the limit lowers are marked in nAd with -1; their value is rebuilt from lg afterwards.
// Every other bin keeps the minimum itself, which is what exp(ln(v)) gives back.
void limitSteadyTones(WindowSet& s) noexcept
{
    const int h = s.half;
    double* cs = s.cs.data();
    double* lg = s.lg.data();
    const int* wPk = s.wPk.data();
    for (int pass = 0; pass < PEAK_PASSES; ++pass)
    {
        cs[0] = 0.0;
        for (int k = 0; k <= h; ++k)
            cs[k + 1] = cs[k] + lg[k];
        for (int k = 1; k <= h; ++k)
        {
            const int lo = std::max(1, k - wPk[k]);
            const int hi = std::min(h, k + wPk[k]);
            const double top = (cs[hi + 1] - cs[lo]) / (hi - lo + 1) + M_LN2;
            if (top < lg[k])
            {
                lg[k] = top;
                s.nAd[k] = -1.0;
            }
        }
    }
}

void publishNoise(WindowSet& s) noexcept
{
    const int h = s.half;
    for (int k = 1; k <= h; ++k)
        if (s.nAd[k] < 0.0)
            s.nAd[k] = std::exp(s.lg[k]);
    s.nAd[0] = s.nAd[1];
}

} // namespace

void buildTrackerConstants(WindowSet& s, int base)
{
    s.sub = std::max(2, static_cast<int>(std::floor(0.25 / s.hopT + 0.5)));
    s.warm = std::max(2, static_cast<int>(std::floor(TRACK_SMOOTH_S / s.hopT + 0.5)));
    s.aS = std::exp(-s.hopT / TRACK_SMOOTH_S);
    s.bias = biasFor(base);
    for (int k = 0; k <= s.half; ++k)
        s.wPk[k] = std::clamp(static_cast<int>(std::floor(0.1 * k + 0.5)), 8, 48);
}

void trackNoise(WindowSet& s) noexcept
{
    if (s.tn < s.warm)
    {
        warmUp(s);
        ++s.tn;
        if (s.tn < s.warm)
            return;
        std::copy(s.sm.begin(), s.sm.end(), s.actMin.begin());
        s.tv = 0;
        s.tt = 0;
    }
    else
    {
        runningStep(s);
        s.tt = std::min(s.tt + 1, SUBS * s.sub);
    }

    const double b = 1.0 + (s.bias - 1.0) * s.tt / (SUBS * s.sub);
    biasedMinimum(s, b);
    limitSteadyTones(s);
    publishNoise(s);
}

} // namespace denoise

