#include "NoiseTracker.h"

#include "PrefixSums.h"
#include "VectorLog.h"
#include "Vectorise.h"

#include "Shared/vst3/QiroFx/Lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace denoise
{

namespace
{

// How far the minimum of the smoothed power sits below its mean for steady noise, at full
// watching time, by the quality's base size (measured on steady noise).
constexpr double BIAS_FAST = 1.5, BIAS_BALANCED = 1.78, BIAS_FINE = 2.25;

// The steady-tone limit: nothing stands more than this (3 dB, in natural-log power) above the
// mean of its neighbourhood.
constexpr double PEAK_MARGIN = M_LN2;

// Keeps a zero minimum finite inside the logarithm.
constexpr double LOG_GUARD = 1e-30;

double biasFor(int base)
{
    if (base <= 1024)
        return BIAS_FAST;
    if (base <= 2048)
        return BIAS_BALANCED;
    return BIAS_FINE;
}

void warmUp(TrackerState& s, const double* psd) noexcept
{
    const int nb = s.half + 1;
    const double count = s.tn + 1;
    for (int k = 0; k < nb; ++k)
        s.sm[k] += (psd[k] - s.sm[k]) / count;
}

void closeStretch(TrackerState& s) noexcept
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

DENOISE_VECTOR_CLONES
void runningStep(TrackerState& s, const double* psd) noexcept
{
    const int nb = s.half + 1;
    const double a = s.aS;
    for (int k = 0; k < nb; ++k)
    {
        const double v = a * s.sm[k] + (1.0 - a) * psd[k];
        s.sm[k] = v;
        s.actMin[k] = std::min(s.actMin[k], v);
    }
    if (++s.tv >= s.sub)
        closeStretch(s);
}

// Leaves the corrected minimum in nAd and its natural logarithm in lgBefore (the limit's
// first pass writes lg from it).
void biasedMinimum(TrackerState& s, double b) noexcept
{
    const int nb = s.half + 1;
    for (int k = 0; k < nb; ++k)
        s.nAd[k] = b * std::min(s.actMin[k], s.minSt[k]) + LOG_GUARD;
    naturalLogs(s.nAd.data(), s.lgBefore.data(), nb);
}

// 1 / n for every neighbourhood size the limit can meet (at most 2 x PEAK_REACH_MAX + 1 bins):
// a multiply per bin instead of a division, four times a window.
constexpr int MAX_COUNT = 2 * PEAK_REACH_MAX + 1;
const std::array<double, MAX_COUNT + 1> INVERSE_COUNT = [] {
    std::array<double, MAX_COUNT + 1> a {};
    for (int i = 1; i <= MAX_COUNT; ++i)
        a[static_cast<size_t>(i)] = 1.0 / i;
    return a;
}();

// One pass of the limit over bins [from, to), all with the same half-width w and a whole
// neighbourhood inside 1..h, so the loads run in step and the loop needs no branch.
// The limited values go to lg, from src (lg itself, or lgBefore on the first pass).
void limitRun(double* lg, const double* src, const double* cs, int from, int to, int w) noexcept
{
    const double inv = INVERSE_COUNT[static_cast<size_t>(2 * w + 1)];
    for (int k = from; k < to; ++k)
        lg[k] = std::min(src[k], (cs[k + w + 1] - cs[k - w]) * inv + PEAK_MARGIN);
}

// The same for a bin whose neighbourhood meets an end of the spectrum.
void limitEdge(double* lg, const double* src, const double* cs, int k, int w, int h) noexcept
{
    const int lo = std::max(1, k - w);
    const int hi = std::min(h, k + w);
    lg[k] = std::min(src[k], (cs[hi + 1] - cs[lo]) * INVERSE_COUNT[static_cast<size_t>(hi - lo + 1)] + PEAK_MARGIN);
}

// One pass over the bins from..to (within 1..h), against the prefix sums in cs, run by run.
DENOISE_VECTOR_CLONES
void limitPass(TrackerState& s, const double* src, int from, int to) noexcept
{
    const int h = s.half;
    double* lg = s.lg.data();
    const double* cs = s.cs.data();
    const BinRun* end = s.runs.data() + s.runCount;
    for (const BinRun* r = runFrom(s.runs.data(), s.runCount, from); r != end && r->first <= to; ++r)
    {
        const int a = std::max(from, r->first);
        const int b = std::min(to, r->last);
        if (!r->edge)
            limitRun(lg, src, cs, a, b + 1, r->w);
        else
            for (int k = a; k <= b; ++k)
                limitEdge(lg, src, cs, k, s.wPk[static_cast<size_t>(k)], h);
    }
}

// The first bin of a..b that the limit has lowered (lg below the logarithm kept in lgBefore),
// or b + 1: four bins looked at a time until one of them is.
DENOISE_VECTOR_CLONES
int firstLowered(const double* lg, const double* before, int a, int b) noexcept
{
    int k = a;
#if QIRO_LANES
    using namespace qiro::lanes;
    for (; k + 3 <= b; k += 4)
    {
        const Bits4 m = loadDoubles(lg + k) < loadDoubles(before + k);
        if ((m[0] | m[1] | m[2] | m[3]) != 0)
            break;
    }
#endif
    while (k <= b && !(lg[k] < before[k]))
        ++k;
    return k;
}

// The last lowered bin of a..b, knowing that a is one.
DENOISE_VECTOR_CLONES
int lastLowered(const double* lg, const double* before, int a, int b) noexcept
{
    int k = b;
#if QIRO_LANES
    using namespace qiro::lanes;
    for (; k - 3 > a; k -= 4)
    {
        const Bits4 m = loadDoubles(lg + k - 3) < loadDoubles(before + k - 3);
        if ((m[0] | m[1] | m[2] | m[3]) != 0)
            break;
    }
#endif
    while (!(lg[k] < before[k]))
        --k;
    return k;
}

// The bins the limit has lowered so far lie in lo..hi; false when there are none. Only the
// stretch from..to can hold new ones.
bool loweredSpan(const TrackerState& s, int from, int to, int& lo, int& hi) noexcept
{
    const int a = firstLowered(s.lg.data(), s.lgBefore.data(), from, to);
    if (a > to)
        return false;
    lo = a;
    hi = lastLowered(s.lg.data(), s.lgBefore.data(), a, to);
    return true;
}

// A bin can only be lowered once something in its neighbourhood (at most PEAK_REACH_MAX bins
// each way) has been, so after the first pass each pass looks only at the bins within that
// reach of what has been lowered so far, and the running sums are renewed from the first
// lowered bin on. The logarithms before the limit are in lgBefore; the first pass writes every
// bin of lg from them. A lowered bin stays lowered, so the last span found holds every bin
// the limit lowered: false when there is none.
bool limitSteadyTones(TrackerState& s, int& lo, int& hi) noexcept
{
    const int h = s.half;
    constexpr int REACH = PEAK_REACH_MAX;
    prefixSums(s.cs.data(), s.lgBefore.data(), h);
    s.lg[0] = s.lgBefore[0];
    limitPass(s, s.lgBefore.data(), 1, h);
    if (!loweredSpan(s, 1, h, lo, hi))
        return false;
    for (int pass = 1; pass < PEAK_PASSES; ++pass)
    {
        // The pass reads sums no further than 2 x REACH + 1 past the last lowered bin; those
        // beyond keep stale values that no pass reads (each pass renews from its own lo).
        const int last = std::min(h, hi + 2 * REACH);
        continueSums(s.cs.data() + lo, s.lg.data() + lo, last - lo + 1);
        const int from = std::max(1, lo - REACH);
        const int to = std::min(h, hi + REACH);
        limitPass(s, s.lg.data(), from, to);
        // What was lowered stays lowered: only the bins outside the last span need a look.
        lo = firstLowered(s.lg.data(), s.lgBefore.data(), from, lo);
        hi = lastLowered(s.lg.data(), s.lgBefore.data(), hi, to);
    }
    return true;
}

// Bins the limit left alone keep the minimum itself (what exp(ln(v)) gives back); only the
// lowered ones, all within lo..hi, need the exponential.
void publishNoise(TrackerState& s, bool lowered, int lo, int hi) noexcept
{
    if (lowered)
        for (int k = lo; k <= hi; ++k)
            if (s.lg[k] < s.lgBefore[k])
                s.nAd[k] = std::exp(s.lg[k]);
    s.nAd[0] = s.nAd[1];
}

} // namespace

void TrackerState::build(int half_, double hopT, int base)
{
    half = half_;
    const auto nb = static_cast<size_t>(half + 1);
    for (auto* v : { &sm, &actMin, &minSt, &nAd, &lg, &lgBefore })
        v->assign(nb, 0.0);
    store.assign(SUBS * nb, 0.0);
    cs.assign(nb + 1, 0.0);
    wPk.assign(nb, 0);

    sub = std::max(2, static_cast<int>(std::floor(STRETCH_S / hopT + 0.5)));
    warm = std::max(2, static_cast<int>(std::floor(TRACK_SMOOTH_S / hopT + 0.5)));
    aS = std::exp(-hopT / TRACK_SMOOTH_S);
    bias = biasFor(base);
    for (int k = 0; k <= half; ++k)
        wPk[k] = std::clamp(static_cast<int>(std::floor(PEAK_REACH_SHARE * k + 0.5)), PEAK_REACH_MIN, PEAK_REACH_MAX);
    runs.assign(nb, BinRun {});
    runCount = cutBinRuns(wPk.data(), 1, half, 1, half, runs.data());
    clear();
}

void TrackerState::clear() noexcept
{
    for (auto* v : { &sm, &actMin, &nAd, &store })
        std::fill(v->begin(), v->end(), 0.0);
    std::fill(minSt.begin(), minSt.end(), std::numeric_limits<double>::infinity());
    tn = tv = su = sf = tt = 0;
}

DENOISE_VECTOR_CLONES
void trackNoise(TrackerState& s, const double* psd) noexcept
{
    if (s.tn < s.warm)
    {
        warmUp(s, psd);
        ++s.tn;
        if (s.tn < s.warm)
            return;
        std::copy(s.sm.begin(), s.sm.end(), s.actMin.begin());
        s.tv = 0;
        s.tt = 0;
    }
    else
    {
        runningStep(s, psd);
        s.tt = std::min(s.tt + 1, SUBS * s.sub);
    }

    const double b = 1.0 + (s.bias - 1.0) * s.tt / (SUBS * s.sub);
    biasedMinimum(s, b);
    int lo = 0, hi = 0;
    const bool lowered = limitSteadyTones(s, lo, hi);
    publishNoise(s, lowered, lo, hi);
}

} // namespace denoise
