#include "PrefixSums.h"

#include "Vectorise.h"

namespace denoise
{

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
    for (int i = 0; i < q; ++i)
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
