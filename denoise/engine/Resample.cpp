/*
 * Fits a list of doubles to another length by reading it at evenly spaced points.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>

namespace denoise
{

namespace
{
double readAt(const double* src, int nSrc, double x) noexcept
{
    const double last = nSrc - 1;
    x = x >= 0.0 ? std::min(x, last) : 0.0;
    // At x = last, k stops one short and t becomes 1, so src[k + 1] is the final value, not one
    // past it.
    const int k = x >= last ? nSrc - 2 : static_cast<int>(std::floor(x));
    const double t = x - k;
    return src[k] * (1.0 - t) + src[k + 1] * t;
}
} // namespace

void resample(const double* src, int nSrc, double* dst, int nDst, double step) noexcept
{
    if (nSrc < 2 || nDst <= 0)
    {
        for (int i = 0; i < nDst; ++i)
            dst[i] = nSrc == 1 ? src[0] : 0.0;
        return;
    }
    // Written negated so that a not-a-number step also becomes 0.
    if (!(step >= 0.0))
        step = 0.0;
    step = std::min(step, static_cast<double>(nSrc));
    const int m = step > 1.0 ? static_cast<int>(std::ceil(step)) : 1;
    for (int i = 0; i < nDst; ++i)
    {
        double sum = 0.0;
        for (int j = 0; j < m; ++j)
        {
            // Centred on the point: step 2.5 gives m = 3 and offsets of about -0.83, 0 and 0.83.
            const double offset = m == 1 ? 0.0 : ((j + 0.5) / m - 0.5) * step;
            sum += readAt(src, nSrc, i * step + offset);
        }
        dst[i] = sum / m;
    }
}

} // namespace denoise
