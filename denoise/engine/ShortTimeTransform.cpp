#include "ShortTimeTransform.h"

#include "Vectorise.h"

#include "Shared/vst3/QiroFx/Lanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace denoise
{

namespace
{
// The most groups the windowing and overlap-add take a joined transform's time values in: the
// 16384 points of the largest window from 2048-point parts.
constexpr int MAX_GROUPS = 8;
} // namespace

void ShortTimeTransform::build(int n)
{
    size = n;
    mask = n - 1;
    hop = n / 4;
    half = n / 2;

    const auto N = static_cast<size_t>(n);
    win.assign(N, 0.0);
    for (size_t i = 0; i < N; ++i)
        win[i] = std::sin(M_PI * (static_cast<double>(i) + 0.5) / n);
    // Four sine-squared windows a quarter apart add up to 2; the inverse transform's division by
    // N rides here too.
    const double scale = 1.0 / n;
    winOut.assign(N, 0.0);
    for (size_t i = 0; i < N; ++i)
        winOut[i] = 0.5 * win[i] * scale;

    for (auto* v : { &inL, &inR, &outL, &outR })
        v->assign(N, 0.0);
    psd.assign(static_cast<size_t>(half + 1), 0.0);
    fft.build(n);
    // A size past the largest window gets the plain transform, in one group.
    if (fft.groups() > MAX_GROUPS)
        fft.build(n, false);
    clear();
}

void ShortTimeTransform::clear() noexcept
{
    for (auto* v : { &inL, &inR, &outL, &outR })
        std::fill(v->begin(), v->end(), 0.0);
    pos = opos = fill = 0;
}

void ShortTimeTransform::process(double* L, double* R, int n, SpectralRule& rule) noexcept
{
    int i = 0;
    while (i < n)
    {
        const int m = std::min(n - i, hop - fill);
        exchangeRings(L + i, R + i, m);
        i += m;
        fill += m;
        if (fill >= hop)
        {
            fill = 0;
            window(rule);
        }
    }
}

// Input into the rings, delayed output out of them (its place cleared for the next sums), in
// straight runs between the ring ends.
void ShortTimeTransform::exchangeRings(double* L, double* R, int m) noexcept
{
    int done = 0;
    while (done < m)
    {
        const int run = std::min({ m - done, size - pos, size - opos });
        double* l = L + done;
        double* r = R + done;
        std::copy(l, l + run, inL.data() + pos);
        std::copy(r, r + run, inR.data() + pos);
        double* oL = outL.data() + opos;
        double* oR = outR.data() + opos;
        std::copy(oL, oL + run, l);
        std::copy(oR, oR + run, r);
        std::fill(oL, oL + run, 0.0);
        std::fill(oR, oR + run, 0.0);
        pos = (pos + run) & mask;
        opos = (opos + run) & mask;
        done += run;
    }
}

void ShortTimeTransform::window(SpectralRule& rule) noexcept
{
    if (!windowInput())
    {
        rule.silentWindow();
        return;
    }
    fft.forwardFromGroups();
    spectrumPower();
    const double* g = rule.gains(psd.data(), WindowPower(psd.data(), half));
    if (g == nullptr)
        return;
    applyGains(g);
    fft.inverseUnscaledIntoGroups();
    overlapAdd();
}

// A sum of the per-sample energies is zero exactly when every one of them is: each is a sum of
// squares, so +0 or at least the smallest normal (or inf, NaN) whatever the denormal mode, and
// adding such values to a running sum never rounds it back to zero. So the first sample with
// energy ends the search, and a ring of sound is seldom read further than its first sample.
bool ShortTimeTransform::anyEnergy() const noexcept
{
    const double* l = inL.data();
    const double* r = inR.data();
    for (int i = 0; i < size; ++i)
        if (l[i] * l[i] + r[i] * r[i] != 0.0)
            return true;
    return false;
}

namespace
{
// Where each position of the window lives in the transform's time values: group
// i % count, value i / count.
struct Groups
{
    double* at[MAX_GROUPS] {};
    int count = 1;
    int shift = 0;

    explicit Groups(Fft& fft) noexcept : count(fft.groups())
    {
        while ((1 << shift) < count)
            ++shift;
        for (int r = 0; r < count; ++r)
            at[r] = fft.group(r);
    }
    double* of(int i) const noexcept { return at[i & (count - 1)] + 2 * (i >> shift); }

    // Positions from..from+n-1 in order: one(i, z) for a position on its own (z its pair of
    // values), four(i, q, G) for the four from a multiple of four (q[k] the pair of position
    // from + i + k, G the group count as a type), so that those go as whole vectors. With two
    // groups, positions p and p + 2 (p even) are neighbours in group p % 2: q[0] and q[1] each
    // start four values.
    template <typename One, typename Four>
    [[gnu::always_inline]] inline void visit(int from, int n, One one, Four four) const noexcept
    {
        if (count == 2)
            visit<2>(from, n, one, four);
        else if (count == 4)
            visit<4>(from, n, one, four);
        else
            visit<8>(from, n, one, four);
    }

    template <int G, typename One, typename Four>
    [[gnu::always_inline]] inline void visit(int from, int n, One one, Four four) const noexcept
    {
        constexpr std::integral_constant<int, G> groups;
        int i = 0;
        for (; i < n && ((from + i) & 3) != 0; ++i)
            one(i, of(from + i));
#if QIRO_LANES
        constexpr int SHIFT = G == 2 ? 1 : G == 4 ? 2
                                                  : 3;
        // The stores could alias the group pointers for all the compiler knows: held apart.
        double* grp[G];
        for (int k = 0; k < G; ++k)
            grp[k] = at[k];
        for (; i + 4 <= n; i += 4)
        {
            const int p = from + i;
            // p is a multiple of four here: position p lives at value 2 (p / G) of group p % G,
            // which is 0 with two or four groups.
            const int v = G == 2 ? p : G == 4 ? p >> 1
                                              : 2 * (p >> SHIFT);
            const int r0 = G <= 4 ? 0 : p & (G - 1);
            if constexpr (G == 2)
            {
                double* const q[4] = { grp[0] + v, grp[1] + v, grp[0] + v + 2, grp[1] + v + 2 };
                four(i, q, groups);
            }
            else
            {
                double* const q[4] = { grp[r0] + v, grp[r0 + 1] + v, grp[r0 + 2] + v, grp[r0 + 3] + v };
                four(i, q, groups);
            }
        }
#else
        (void) four;
        (void) groups;
#endif
        for (; i < n; ++i)
            one(i, of(from + i));
    }
};

#if QIRO_LANES
using qiro::lanes::Doubles4;
// {L0, R0, L2, R2} and {L1, R1, L3, R3} from four samples of each channel, and back.
inline void pairUp(Doubles4 l, Doubles4 r, Doubles4& even, Doubles4& odd) noexcept
{
    even = __builtin_shufflevector(l, r, 0, 4, 2, 6);
    odd = __builtin_shufflevector(l, r, 1, 5, 3, 7);
}

inline void takeApart(Doubles4 even, Doubles4 odd, Doubles4& l, Doubles4& r) noexcept
{
    l = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    r = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
}
#endif
} // namespace

// Windows positions to..to+count-1 of the window (channel samples l, r) into the grouped time
// values.
DENOISE_VECTOR_CLONES
static void windowIntoGroups(const Groups& g, const double* w, int to, const double* l, const double* r,
                             int count) noexcept
{
    const auto one = [&](int k, double* z) {
        z[0] = l[k] * w[to + k];
        z[1] = r[k] * w[to + k];
    };
#if QIRO_LANES
    const auto four = [&](int i, double* const* q, auto groups) {
        using namespace qiro::lanes;
        const Doubles4 w4 = loadDoubles(w + to + i);
        Doubles4 even, odd;
        pairUp(loadDoubles(l + i) * w4, loadDoubles(r + i) * w4, even, odd);
        if constexpr (groups == 2)
        {
            storeDoubles(q[0], even);
            storeDoubles(q[1], odd);
        }
        else
        {
            storeHalf(q[0], __builtin_shufflevector(even, even, 0, 1));
            storeHalf(q[1], __builtin_shufflevector(odd, odd, 0, 1));
            storeHalf(q[2], __builtin_shufflevector(even, even, 2, 3));
            storeHalf(q[3], __builtin_shufflevector(odd, odd, 2, 3));
        }
    };
#else
    const auto four = [](int, double* const*, auto) {};
#endif
    g.visit(to, count, one, four);
}

// Windows the ring, oldest sample first, into the transform's input: left in the real part,
// right in the imaginary part. False (and nothing written) when the ring is all zero.
DENOISE_VECTOR_CLONES
bool ShortTimeTransform::windowInput() noexcept
{
    if (!anyEnergy())
        return false;
    const int n = size;
    const int first = n - pos;
    const double* w = win.data();
    if (fft.groups() > 1)
    {
        const Groups g(fft);
        windowIntoGroups(g, w, 0, inL.data() + pos, inR.data() + pos, first);
        windowIntoGroups(g, w, first, inL.data(), inR.data(), pos);
        return true;
    }
    double* z = fft.time();
    const auto copy = [z, w](int to, const double* l, const double* r, int count) {
        for (int i = 0; i < count; ++i)
        {
            z[2 * (to + i)] = l[i] * w[to + i];
            z[2 * (to + i) + 1] = r[i] * w[to + i];
        }
    };
    copy(0, inL.data() + pos, inR.data() + pos, first);
    copy(first, inL.data(), inR.data(), pos);
    return true;
}

// Power of both channels per bin, taken apart from the one packed transform: bins k and N - k
// together hold left and right.
DENOISE_VECTOR_CLONES
void ShortTimeTransform::spectrumPower() noexcept
{
    const int n = size;
    const int h = half;
    const double* z = fft.spectrum();
    double* p = psd.data();
    const double scale = 1.0 / (2.0 * n);
    const auto bin = [z, p, scale](int k, int j) {
        p[k] = (z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1] + z[2 * j] * z[2 * j]
                + z[2 * j + 1] * z[2 * j + 1])
               * scale;
    };
    // Bins 0 and h are their own mirrors. The rest pair with N - k: bins 1..h-1 first, then
    // their mirrors h+1..N-1 added on in the same order as in bin(), each run unmasked and in
    // forward steps through the transform so that it vectorises.
    bin(0, n & mask);
    bin(h, (n - h) & mask);
    for (int k = 1; k < h; ++k)
        p[k] = z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1];
    double* pm = p + n;
    for (int j = h + 1; j < n; ++j)
        pm[-j] = (pm[-j] + z[2 * j] * z[2 * j] + z[2 * j + 1] * z[2 * j + 1]) * scale;
}

// One real gain per bin, the same at +f and -f and for both channels, keeps the channels
// apart on the way back.
DENOISE_VECTOR_CLONES
void ShortTimeTransform::applyGains(const double* g) noexcept
{
    const int n = size;
    const int h = half;
    double* z = fft.spectrum();
    z[0] *= g[0];
    z[1] *= g[0];
    z[2 * h] *= g[h];
    z[2 * h + 1] *= g[h];
    // Two plain runs, bins 1..h-1 and bins h+1..N-1 (gain of N - j), so that each vectorises:
    // four bins at a time, each gain spread over its bin's two parts.
    int k = 1;
#if QIRO_LANES
    using namespace qiro::lanes;
    for (; k + 4 <= h; k += 4)
    {
        const Doubles4 g4 = loadDoubles(g + k);
        double* zk = z + 2 * k;
        storeDoubles(zk, loadDoubles(zk) * pick<0, 0, 1, 1>(g4));
        storeDoubles(zk + 4, loadDoubles(zk + 4) * pick<2, 2, 3, 3>(g4));
    }
#endif
    for (; k < h; ++k)
    {
        z[2 * k] *= g[k];
        z[2 * k + 1] *= g[k];
    }
    const double* gm = g + n;
    int j = h + 1;
#if QIRO_LANES
    for (; j + 4 <= n; j += 4)
    {
        // Gains of N - j down to N - j - 3.
        const Doubles4 g4 = loadDoubles(gm - j - 3);
        double* zj = z + 2 * j;
        storeDoubles(zj, loadDoubles(zj) * pick<3, 3, 2, 2>(g4));
        storeDoubles(zj + 4, loadDoubles(zj + 4) * pick<1, 1, 0, 0>(g4));
    }
#endif
    for (; j < n; ++j)
    {
        z[2 * j] *= gm[-j];
        z[2 * j + 1] *= gm[-j];
    }
}

// Adds positions from..from+count-1 of the grouped time values, weighted, onto the output
// rings l, r: the same products and sums as from time values in position order.
DENOISE_VECTOR_CLONES
static void addFromGroups(const Groups& g, const double* hw, int from, double* l, double* r, int count) noexcept
{
    const auto one = [&](int k, const double* z) {
        l[k] += z[0] * hw[from + k];
        r[k] += z[1] * hw[from + k];
    };
#if QIRO_LANES
    const auto four = [&](int i, double* const* q, auto groups) {
        using namespace qiro::lanes;
        Doubles4 even, odd;
        if constexpr (groups == 2)
        {
            even = loadDoubles(q[0]);
            odd = loadDoubles(q[1]);
        }
        else
        {
            even = __builtin_shufflevector(loadHalf(q[0]), loadHalf(q[2]), 0, 1, 2, 3);
            odd = __builtin_shufflevector(loadHalf(q[1]), loadHalf(q[3]), 0, 1, 2, 3);
        }
        Doubles4 zl, zr;
        takeApart(even, odd, zl, zr);
        const Doubles4 w4 = loadDoubles(hw + from + i);
        storeDoubles(l + i, loadDoubles(l + i) + zl * w4);
        storeDoubles(r + i, loadDoubles(r + i) + zr * w4);
    };
#else
    const auto four = [](int, double* const*, auto) {};
#endif
    g.visit(from, count, one, four);
}

// The inverse transform's division by N rides on the window weight.
DENOISE_VECTOR_CLONES
void ShortTimeTransform::overlapAdd() noexcept
{
    const int n = size;
    const int first = n - opos;
    const double* hw = winOut.data();
    if (fft.groups() > 1)
    {
        const Groups g(fft);
        addFromGroups(g, hw, 0, outL.data() + opos, outR.data() + opos, first);
        addFromGroups(g, hw, first, outL.data(), outR.data(), opos);
        return;
    }
    const double* z = fft.time();
    const auto add = [hw, z](int from, double* l, double* r, int count) {
        for (int i = 0; i < count; ++i)
        {
            l[i] += z[2 * (from + i)] * hw[from + i];
            r[i] += z[2 * (from + i) + 1] * hw[from + i];
        }
    };
    add(0, outL.data() + opos, outR.data() + opos, first);
    add(first, outL.data(), outR.data(), opos);
}

} // namespace denoise
