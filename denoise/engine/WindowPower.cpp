#include "WindowPower.h"

#include "Vectorise.h"

#include "Shared/vst3/QiroFx/Lanes.h"

namespace denoise
{

namespace
{
// Two sums of the same n values that are never negative, in any two orders, lie within
// 2 (n - 1) u of each other relative to the sum (u = 2^-53): under 2e-12 for the 8193 bins of the
// largest window. A quick sum further than this from the level gives the same answer.
constexpr double SURE_MARGIN = 1e-9;

// Eight running sums, four lanes each twice over, joined at the end.
DENOISE_VECTOR_CLONES
double quickSum(const double* p, int last) noexcept
{
    const int n = last + 1;
    int k = 0;
    double total = 0.0;
#if QIRO_LANES
    using namespace qiro::lanes;
    Doubles4 a = splat(0.0), b = splat(0.0);
    for (; k + 8 <= n; k += 8)
    {
        a += loadDoubles(p + k);
        b += loadDoubles(p + k + 4);
    }
    a += b;
    total = (a[0] + a[1]) + (a[2] + a[3]);
#endif
    for (; k < n; ++k)
        total += p[k];
    return total;
}
} // namespace

WindowPower::WindowPower(const double* psd_, int last_) noexcept : psd(psd_), last(last_), quick(quickSum(psd_, last_)) {}

bool WindowPower::above(double level) const noexcept
{
    if (quick > level + SURE_MARGIN * (level >= 0.0 ? level : -level))
        return true;
    if (quick < level - SURE_MARGIN * (level >= 0.0 ? level : -level))
        return false;
    // Near the level, or not a number: as the sum in bin order says.
    return exact() > level;
}

double WindowPower::exact() const noexcept
{
    double total = 0.0;
    for (int k = 0; k <= last; ++k)
        total += psd[k];
    return total;
}

} // namespace denoise
