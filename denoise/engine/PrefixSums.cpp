#include "PrefixSums.h"

#include "Vectorise.h"

#include "Shared/vst3/QiroFx/Lanes.h"

namespace denoise
{

#if QIRO_LANES
namespace
{
using qiro::lanes::Doubles4;

// Rows to columns: {a0..a3}, {b0..b3}, {c0..c3}, {d0..d3} become {a0, b0, c0, d0} ... {a3..d3}.
inline void turn(Doubles4& a, Doubles4& b, Doubles4& c, Doubles4& d) noexcept
{
    const Doubles4 ab0 = __builtin_shufflevector(a, b, 0, 4, 2, 6);
    const Doubles4 ab1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const Doubles4 cd0 = __builtin_shufflevector(c, d, 0, 4, 2, 6);
    const Doubles4 cd1 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    c = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}
} // namespace
#endif

void prefixSums(double* cs, const double* v, int last) noexcept
{
    cs[0] = 0.0;
    continueSums(cs, v, last + 1);
}

DENOISE_VECTOR_CLONES
void continueSums(double* cs, const double* v, int n) noexcept
{
    const int q = n / 4;
    if (q < 8)
    {
        for (int k = 0; k < n; ++k)
            cs[k + 1] = cs[k] + v[k];
        return;
    }
    // Stretches [0, q), [q, 2q), [2q, 3q) and [3q, n); the first from cs[0], the others from zero.
    double a = cs[0], b = 0.0, c = 0.0, d = 0.0;
    int i = 0;
#if QIRO_LANES
    // Four steps of all four stretches at once: turned so that each lane carries one stretch,
    // added lane by lane in the order of the plain loop below (so to the same bits), turned back.
    {
        using namespace qiro::lanes;
        Doubles4 sums = { a, b, c, d };
        for (; i + 4 <= q; i += 4)
        {
            Doubles4 s0 = loadDoubles(v + i), s1 = loadDoubles(v + q + i);
            Doubles4 s2 = loadDoubles(v + 2 * q + i), s3 = loadDoubles(v + 3 * q + i);
            turn(s0, s1, s2, s3);
            s0 = sums + s0;
            s1 = s0 + s1;
            s2 = s1 + s2;
            s3 = s2 + s3;
            sums = s3;
            turn(s0, s1, s2, s3);
            storeDoubles(cs + i + 1, s0);
            storeDoubles(cs + q + i + 1, s1);
            storeDoubles(cs + 2 * q + i + 1, s2);
            storeDoubles(cs + 3 * q + i + 1, s3);
        }
        a = sums[0];
        b = sums[1];
        c = sums[2];
        d = sums[3];
    }
#endif
    for (; i < q; ++i)
    {
        a += v[i];
        b += v[q + i];
        c += v[2 * q + i];
        d += v[3 * q + i];
        cs[i + 1] = a;
        cs[q + i + 1] = b;
        cs[2 * q + i + 1] = c;
        cs[3 * q + i + 1] = d;
    }
    for (int k = 4 * q; k < n; ++k)
    {
        d += v[k];
        cs[k + 1] = d;
    }
    // Join: every stretch after the first starts where the one before it ended.
    const double offB = cs[q];
    for (int k = q + 1; k <= 2 * q; ++k)
        cs[k] += offB;
    const double offC = cs[2 * q];
    for (int k = 2 * q + 1; k <= 3 * q; ++k)
        cs[k] += offC;
    const double offD = cs[3 * q];
    for (int k = 3 * q + 1; k <= n; ++k)
        cs[k] += offD;
}

} // namespace denoise
