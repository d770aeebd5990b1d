#include "GainRule.h"

#include "PrefixSums.h"
#include "Vectorise.h"
#include "WindowSet.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace denoise
{

namespace
{
constexpr double RATIO_CAP = 1e9;
constexpr double PRIOR_CAP = 1e6;
constexpr double GUARD = 1e-30;
constexpr int WIDTH_CAP = 64;

// 1 / n for every box the power smoothing can span (at most 2 x 64 + 1 bins).
constexpr int MAX_COUNT = 2 * WIDTH_CAP + 1;
const std::array<double, MAX_COUNT + 1> INVERSE_COUNT = [] {
    std::array<double, MAX_COUNT + 1> a {};
    for (int i = 1; i <= MAX_COUNT; ++i)
        a[static_cast<size_t>(i)] = 1.0 / i;
    return a;
}();

double clampOrLow(double v, double lo, double hi) noexcept
{
    return v >= lo ? std::min(v, hi) : lo; // a value that is not a number takes the low end
}
} // namespace

double smoothTau(float smoothing) noexcept
{
    const double s = clampOrLow(smoothing, 0.0, 100.0) / 100.0;
    return 0.4 * s * s;
}

GainConstants gainConstants(float threshold, float smoothing, float release, double hopT) noexcept
{
    GainConstants c;
    const double t = std::isfinite(threshold) ? threshold : 0.0;
    c.thr = std::pow(10.0, t / 10.0);
    const double tau = smoothTau(smoothing);
    c.beta = tau > 0.0 ? std::exp(-hopT / tau) : 0.0;
    c.soft = smoothing > 0.0f;
    c.aAtt = 1.0 - std::exp(-hopT / ATTACK_S);
    c.aRel = release > 0.0f && std::isfinite(release) ? 1.0 - std::exp(-hopT / (release / 1000.0)) : 1.0;
    return c;
}

void buildLogFrequencies(WindowSet& s)
{
    for (int k = 0; k <= s.half; ++k)
    {
        const double x = std::log(std::max(k * s.binHz, 1.0) / 20.0) / std::log(1000.0);
        s.logF[k] = std::clamp(x, 0.0, 1.0);
    }
}

void updateSmoothingWidths(WindowSet& s, float smoothing) noexcept
{
    // Bitwise-equal floats match; a NaN never does, so it rebuilds (to zero widths).
    if (smoothing == s.wKey)
        return;
    s.wKey = smoothing;
    const double sh = clampOrLow(smoothing, 0.0, 100.0) / 100.0;
    for (int k = 0; k <= s.half; ++k)
    {
        const double w = sh * 20.0 / s.binHz + 0.5 + 0.03 * sh * k;
        s.wSm[k] = std::clamp(static_cast<int>(w), 0, WIDTH_CAP);
    }
}

void updateFloor(WindowSet& s, float reduction, float tilt) noexcept
{
    if (reduction == s.floorKeyReduction && tilt == s.floorKeyTilt)
        return;
    s.floorKeyReduction = reduction;
    s.floorKeyTilt = tilt;
    const double red = clampOrLow(reduction, 0.0, 200.0);
    const double t = std::isfinite(tilt) ? std::clamp(static_cast<double>(tilt), -100.0, 100.0) / 100.0 : 0.0;
    const double c = -red * std::log(10.0) / 20.0;
    for (int k = 0; k <= s.half; ++k)
    {
        const double x = s.logF[k];
        const double keepAt = t >= 0.0 ? 1.0 - t * x : 1.0 + t * (1.0 - x);
        s.floor[k] = std::exp(c * keepAt);
    }
}

// Box averages over the bins [from, to), all with the same half-width w and a whole box inside
// 0..h: the loads run in step and the loop needs no branch.
static void boxRun(double* out, const double* cs, int from, int to, int w) noexcept
{
    const double inv = INVERSE_COUNT[static_cast<size_t>(2 * w + 1)];
    for (int k = from; k < to; ++k)
        out[k] = (cs[k + w + 1] - cs[k - w]) * inv;
}

// The smoothed power of every bin: its own power where wSm is 0, else the average over
// k - w..k + w cut to 0..h. Bins with the same width and a whole box go as one run.
DENOISE_VECTOR_CLONES
static void smoothPowers(double* out, const double* psd, const double* cs, const int* wSm, int h) noexcept
{
    int k = 0;
    while (k <= h)
    {
        const int w = wSm[k];
        if (w <= 0)
        {
            out[k] = psd[k];
            ++k;
            continue;
        }
        if (k - w < 0 || k + w > h)
        {
            const int lo = std::max(0, k - w);
            const int hi = std::min(h, k + w);
            out[k] = (cs[hi + 1] - cs[lo]) * INVERSE_COUNT[static_cast<size_t>(hi - lo + 1)];
            ++k;
            continue;
        }
        int end = k + 1;
        while (end <= h && wSm[end] == w && end + w <= h)
            ++end;
        boxRun(out, cs, k, end, w);
        k = end;
    }
}

DENOISE_VECTOR_CLONES
void targetGains(WindowSet& s, const double* nz, const GainConstants& c) noexcept
{
    const int h = s.half;
    double* cs = s.cs.data();
    const double* psd = s.psd.data();
    prefixSums(cs, psd, h);

    // The smoothed power goes into tmp first; the estimate then runs bin by bin with no
    // look-ups, which lets it run several bins at once.
    smoothPowers(s.tmp.data(), psd, cs, s.wSm.data(), h);
    double* tmp = s.tmp.data();

    double* prior = s.prior.data();
    const double* fl = s.floor.data();
    const double beta = c.beta;
    const double thr = c.thr;
    for (int k = 0; k <= h; ++k)
    {
        const double g = std::min(tmp[k] / (thr * nz[k] + GUARD), RATIO_CAP);
        const double post = g > 1.0 ? g - 1.0 : 0.0;
        const double fast = FAST * (post - FAST_FROM);
        double xi = beta * prior[k] + (1.0 - beta) * post;
        xi = std::max(xi, fast);
        xi = std::max(xi, XI_MIN);
        const double gw = xi / (1.0 + xi);
        prior[k] = std::min(PRIOR_CAP, gw * gw * g);
        tmp[k] = std::max(gw, fl[k]);
    }
}

DENOISE_VECTOR_CLONES
double smoothGains(WindowSet& s, const GainConstants& c, bool acrossFrequency) noexcept
{
    const int h = s.half;
    const double* tmp = s.tmp.data();
    double* gain = s.gain.data();
    const double aAtt = c.aAtt, aRel = c.aRel;
    const auto move = [&](int k, double want) {
        const double g = gain[k];
        gain[k] = g + (want - g) * (want > g ? aAtt : aRel);
    };
    if (acrossFrequency && h >= 1)
    {
        // The ends are their own outer neighbours.
        move(0, 0.25 * tmp[0] + 0.5 * tmp[0] + 0.25 * tmp[1]);
        for (int k = 1; k < h; ++k)
            move(k, 0.25 * tmp[k - 1] + 0.5 * tmp[k] + 0.25 * tmp[k + 1]);
        move(h, 0.25 * tmp[h - 1] + 0.5 * tmp[h] + 0.25 * tmp[h]);
    }
    else
    {
        for (int k = 0; k <= h; ++k)
            move(k, tmp[k]);
    }
    // Four running sums, so the additions do not wait on each other; the sum only guards
    // against gains gone wrong.
    double sum[4] = { 0.0, 0.0, 0.0, 0.0 };
    int k = 0;
    for (; k + 4 <= h + 1; k += 4)
        for (int j = 0; j < 4; ++j)
            sum[j] += gain[k + j];
    for (; k <= h; ++k)
        sum[0] += gain[k];
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

double listen(double lis, bool on, double* L, double* R, const double* dryL, const double* dryR,
              int n, double fs) noexcept
{
    const double t1 = on ? 1.0 : 0.0;
    const double l0 = lis;
    double l1 = l0 + (t1 - l0) * (1.0 - std::exp(-n / (fs * 0.02)));
    if (std::abs(t1 - l1) < 1e-5)
        l1 = t1;
    if (l0 > 0.0 || l1 > 0.0)
    {
        for (int i = 0; i < n; ++i)
        {
            const double m = l0 + (l1 - l0) * (i + 1) / n;
            L[i] += m * (dryL[i] - 2.0 * L[i]);
            R[i] += m * (dryR[i] - 2.0 * R[i]);
        }
    }
    if (!(l1 >= 0.0 && l1 <= 1.0))
        l1 = 0.0;
    return l1;
}

} // namespace denoise
