/*
 * Groups consecutive bins into runs in one pass, extending the last run or opening a new one, and
 * finds a run by bisection.
 */
#include "BinRuns.h"

#include <algorithm>

namespace denoise
{

int cutBinRuns(const int* widths, int first, int last, int lo, int hi, BinRun* out) noexcept
{
    int count = 0;
    for (int k = first; k <= last; ++k)
    {
        const int w = widths[k];
        const bool edge = k - w < lo || k + w > hi;
        BinRun* back = count > 0 ? out + count - 1 : nullptr;
        // Edge runs carry w = -1, as their bins may differ in width.
        if (back != nullptr && back->edge == edge && (edge || back->w == w))
            back->last = k;
        else
            out[count++] = { k, k, edge ? -1 : w, edge };
    }
    return count;
}

const BinRun* runFrom(const BinRun* runs, int count, int from) noexcept
{
    // Needs runs in ascending order; gives runs + count when all end before from.
    return std::partition_point(runs, runs + count, [from](const BinRun& r) { return r.last < from; });
}

} // namespace denoise
