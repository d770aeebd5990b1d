#include "GainRule.h"

#include "PrefixSums.h"
#include "Vectorise.h"

#include "Shared/vst3/QiroFx/Lanes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace denoise
{

namespace
{
constexpr double RATIO_CAP = 1e9;          // ceiling of the a-posteriori ratio
constexpr double PRIOR_CAP = 1e6;          // ceiling of the carried estimate
constexpr double GUARD = 1e-30;            // added to every denominator
constexpr int WIDTH_CAP = 64;              // widest power smoothing, in bins
constexpr double TAU_FULL_S = 0.4;         // estimate time constant at full smoothing
constexpr double WIDTH_HZ = 20.0;          // power smoothing at full smoothing: this much to each side...
constexpr double WIDTH_SHARE = 0.03;       // ...and this share of the bin's frequency
constexpr double LOW_HZ = 20.0;            // bottom of the log-frequency scale (0)
constexpr double SPAN = 1000.0;            // top of it (1) over the bottom: 20 kHz
constexpr double MAX_REDUCTION_DB = 200.0; // the floor is never built for more
// Smoothing across frequency: the bin and its two neighbours.
constexpr double SIDE = 0.25, CENTRE = 0.5;
constexpr double LISTEN_SNAP = 1e-5; // the LISTEN glide lands on its target this close to it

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
    return TAU_FULL_S * s * s;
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

// Equal floats give equal constants (+0 and -0 included: each setting enters only through
// comparisons with 0, a square and a sign that +0 and -0 share).
const GainConstants& KeptGainConstants::update(float threshold_, float smoothing_, float release_, double hopT_) noexcept
{
    if (threshold_ != threshold || smoothing_ != smoothing || release_ != release || hopT_ != hopT)
    {
        value = gainConstants(threshold_, smoothing_, release_, hopT_);
        threshold = threshold_;
        smoothing = smoothing_;
        release = release_;
        hopT = hopT_;
    }
    return value;
}

void GainState::build(int half_, double binHz)
{
    half = half_;
    const auto nb = static_cast<size_t>(half + 1);
    for (auto* v : { &floor, &prior, &gain, &tmp, &logF })
        v->assign(nb, 0.0);
    cs.assign(nb + 1, 0.0);
    wSm.assign(nb, 0);
    wRuns.assign(nb, BinRun {});
    wRunCount = cutBinRuns(wSm.data(), 0, half, 0, half, wRuns.data());
    wKey = -1.0f;
    floorKeyReduction = -1e9f;
    floorKeyTilt = -1e9f;
    for (int k = 0; k <= half; ++k)
    {
        const double x = std::log(std::max(k * binHz, 1.0) / LOW_HZ) / std::log(SPAN);
        logF[k] = std::clamp(x, 0.0, 1.0);
    }
    clear();
}

void GainState::clear() noexcept
{
    std::fill(prior.begin(), prior.end(), 0.0);
    std::fill(gain.begin(), gain.end(), 1.0);
}

void updateSmoothingWidths(GainState& s, float smoothing, double binHz) noexcept
{
    // Bitwise-equal floats match; a NaN never does, so it rebuilds (to zero widths).
    if (smoothing == s.wKey)
        return;
    s.wKey = smoothing;
    const double sh = clampOrLow(smoothing, 0.0, 100.0) / 100.0;
    for (int k = 0; k <= s.half; ++k)
    {
        const double w = sh * WIDTH_HZ / binHz + 0.5 + WIDTH_SHARE * sh * k;
        s.wSm[k] = std::clamp(static_cast<int>(w), 0, WIDTH_CAP);
    }
    s.wRunCount = cutBinRuns(s.wSm.data(), 0, s.half, 0, s.half, s.wRuns.data());
}

void updateFloor(GainState& s, float reduction, float tilt) noexcept
{
    if (reduction == s.floorKeyReduction && tilt == s.floorKeyTilt)
        return;
    s.floorKeyReduction = reduction;
    s.floorKeyTilt = tilt;
    const double red = clampOrLow(reduction, 0.0, MAX_REDUCTION_DB);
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
// k - w..k + w cut to 0..h, run by run.
DENOISE_VECTOR_CLONES
static void smoothPowers(double* out, const double* psd, const double* cs, const GainState& s) noexcept
{
    const int h = s.half;
    for (int i = 0; i < s.wRunCount; ++i)
    {
        const BinRun& r = s.wRuns[static_cast<size_t>(i)];
        if (r.edge)
        {
            for (int k = r.first; k <= r.last; ++k)
            {
                const int w = s.wSm[static_cast<size_t>(k)];
                const int lo = std::max(0, k - w);
                const int hi = std::min(h, k + w);
                out[k] = (cs[hi + 1] - cs[lo]) * INVERSE_COUNT[static_cast<size_t>(hi - lo + 1)];
            }
        }
        else if (r.w <= 0)
            std::copy(psd + r.first, psd + r.last + 1, out + r.first);
        else
            boxRun(out, cs, r.first, r.last + 1, r.w);
    }
}

DENOISE_VECTOR_CLONES
void targetGains(GainState& s, const double* psd, const double* nz, const GainConstants& c) noexcept
{
    const int h = s.half;
    double* cs = s.cs.data();
    prefixSums(cs, psd, h);

    // The smoothed power goes into tmp first; the estimate then runs bin by bin with no
    // look-ups, which lets it run several bins at once.
    smoothPowers(s.tmp.data(), psd, cs, s);
    double* tmp = s.tmp.data();

    double* prior = s.prior.data();
    const double* fl = s.floor.data();
    const double beta = c.beta;
    const double thr = c.thr;
    int k = 0;
#if QIRO_LANES
    // Four bins at a time with the scalar loop's operations, each choice one select (the
    // compiler's own vectorising of the chain of choices costs twice the instructions).
    {
        using namespace qiro::lanes;
        const Doubles4 thrV = splat(thr), guard = splat(GUARD), ratioCap = splat(RATIO_CAP);
        const Doubles4 one = splat(1.0), fastV = splat(FAST), fastFrom = splat(FAST_FROM);
        const Doubles4 betaV = splat(beta), rest = splat(1.0 - beta), xiMin = splat(XI_MIN);
        const Doubles4 priorCap = splat(PRIOR_CAP);
        for (; k + 4 <= h + 1; k += 4)
        {
            Doubles4 g = loadDoubles(tmp + k) / (thrV * loadDoubles(nz + k) + guard);
            g = ratioCap < g ? ratioCap : g;
            const Doubles4 post = keep(g > one, g - one);
            const Doubles4 fast = fastV * (post - fastFrom);
            Doubles4 xi = betaV * loadDoubles(prior + k) + rest * post;
            xi = xi < fast ? fast : xi;
            xi = xi < xiMin ? xiMin : xi;
            const Doubles4 gw = xi / (one + xi);
            const Doubles4 carried = gw * gw * g;
            storeDoubles(prior + k, carried < priorCap ? carried : priorCap);
            const Doubles4 fl4 = loadDoubles(fl + k);
            storeDoubles(tmp + k, gw < fl4 ? fl4 : gw);
        }
    }
#endif
    for (; k <= h; ++k)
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
double smoothGains(GainState& s, const GainConstants& c, bool acrossFrequency) noexcept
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
        move(0, SIDE * tmp[0] + CENTRE * tmp[0] + SIDE * tmp[1]);
        for (int k = 1; k < h; ++k)
            move(k, SIDE * tmp[k - 1] + CENTRE * tmp[k] + SIDE * tmp[k + 1]);
        move(h, SIDE * tmp[h - 1] + CENTRE * tmp[h] + SIDE * tmp[h]);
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
    // At rest on its target (as nearly always) the glide would move nothing: no exponential.
    double l1 = l0 == t1 ? l0 : l0 + (t1 - l0) * (1.0 - std::exp(-n / (fs * LISTEN_GLIDE_S)));
    if (std::abs(t1 - l1) < LISTEN_SNAP)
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
