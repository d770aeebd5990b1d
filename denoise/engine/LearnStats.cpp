/*
 * Adds the power of each heard window to two sums, one for the whole passage and one for the open
 * stretch, whose mean is stored when the stretch is full. The stored means then give a mean per
 * bin that leaves out the loud stretches. begin sets the stretch length that hear counts up to, so
 * it comes before the first window.
 */
#include "LearnStats.h"

#include <algorithm>

namespace denoise
{

void LearnState::build(int nb)
{
    const auto n = static_cast<size_t>(nb);
    for (auto* v : { &acc, &sacc, &mean })
        v->assign(n, 0.0);
    seg.assign(LearnStats::SEG_MAX * n, 0.0);
    srt.assign(LearnStats::SEG_MAX, 0.0);
    sn = 0;
    sLen = 0;
    ns = 0;
    clear();
}

void LearnState::clear() noexcept
{
    std::fill(acc.begin(), acc.end(), 0.0);
    cnt = 0;
}

void LearnStats::begin() noexcept
{
    for (int k = 0; k < nb; ++k)
    {
        acc[k] = 0.0;
        sacc[k] = 0.0;
    }
    cnt = 0;
    sn = 0;
    sLen = SEG0;
    ns = 0;
}

void LearnStats::hear(const double* psd) noexcept
{
    for (int k = 0; k < nb; ++k)
    {
        acc[k] += psd[k];
        sacc[k] += psd[k];
    }
    sn += 1;
    cnt += 1;
    if (sn >= sLen)
        closeStretch();
}

void LearnStats::closeStretch() noexcept
{
    if (sn <= 0 || ns < 0 || ns >= SEG_MAX)
        return;

    double* const out = seg + static_cast<long>(ns) * nb;
    for (int k = 0; k < nb; ++k)
    {
        out[k] = sacc[k] / sn;
        sacc[k] = 0.0;
    }
    ns += 1;
    sn = 0;

    if (ns == SEG_MAX)
    {
        // Going upwards, the join works in place: slot u never lies above slot 2u, so nothing is
        // overwritten before it is read. 32 stretches of 4 windows become 16 of 8, and the next
        // join comes 128 windows later.
        for (int u = 0; u < SEG_MAX / 2; ++u)
        {
            double* const joined = seg + static_cast<long>(u) * nb;
            const double* const a = seg + static_cast<long>(2 * u) * nb;
            const double* const b = a + nb;
            for (int k = 0; k < nb; ++k)
                joined[k] = (a[k] + b[k]) / 2.0;
        }
        ns = SEG_MAX / 2;
        sLen *= 2;
    }
}

LearnOutcome LearnStats::outcome(double hopT) const noexcept
{
    if (cnt < LEAST_HEARD)
        return LearnOutcome::empty;
    // One window step of slack: a passage cut a hop short of LEARN_MIN_S still counts.
    if (cnt * hopT < LEARN_MIN_S - hopT)
        return LearnOutcome::tooShort;
    return LearnOutcome::learned;
}

void LearnStats::meanInto(double* means) noexcept
{
    // An open stretch of 8 is closed from 4 windows on; a shorter rest stays out of the stretch
    // means.
    if (sn >= 2 && 2 * sn >= sLen)
        closeStretch();

    for (int k = 0; k < nb; ++k)
    {
        // With no closed stretch, the plain mean of all windows is used.
        if (ns <= 0)
            means[k] = cnt > 0 ? acc[k] / cnt : 0.0;
        else
            means[k] = guardedMean(k);
    }
}

double LearnStats::guardedMean(int k) noexcept
{
    sortReadings(k);

    const double middle = (ns % 2 == 1) ? srt[ns / 2] : (srt[ns / 2 - 1] + srt[ns / 2]) / 2.0;
    const double limit = LEARN_OUT * middle;
    double sum = 0.0;
    int used = 0;
    // The readings ascend, so the sum stops at the first one above the limit. Readings 1, 1, 2, 9
    // have middle 1.5 and limit 6: the 9 is left out and the mean is 4 / 3.
    while (used < ns && !(srt[used] > limit))
        sum += srt[used++];
    return used > 0 ? sum / used : 0.0;
}

void LearnStats::sortReadings(int k) noexcept
{
    for (int s = 0; s < ns; ++s)
    {
        const double v = seg[static_cast<long>(s) * nb + k];
        int j = s;
        while (j > 0 && srt[j - 1] > v)
        {
            srt[j] = srt[j - 1];
            --j;
        }
        srt[j] = v;
    }
}

} // namespace denoise
