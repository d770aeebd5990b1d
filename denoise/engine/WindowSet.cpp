#include "WindowSet.h"

#include "GainRule.h"
#include "NoiseTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace denoise
{

void WindowSet::build(int n, int base, double fs)
{
    size = n;
    mask = n - 1;
    hop = n / 4;
    half = n / 2;
    hopT = hop / fs;
    binHz = fs / n;

    const auto N = static_cast<size_t>(n);
    const auto nb = static_cast<size_t>(half + 1);
    win.assign(N, 0.0);
    for (size_t i = 0; i < N; ++i)
        win[i] = std::sin(M_PI * (static_cast<double>(i) + 0.5) / n);
    const double scale = 1.0 / n;
    winOut.assign(N, 0.0);
    for (size_t i = 0; i < N; ++i)
        winOut[i] = 0.5 * win[i] * scale;

    for (auto* v : { &inL, &inR, &outL, &outR })
        v->assign(N, 0.0);
    for (auto* v : { &psd, &noise, &floor, &prior, &gain, &tmp, &acc, &sm, &actMin, &minSt, &nAd,
                     &lg, &logF, &sacc })
        v->assign(nb, 0.0);
    cs.assign(nb + 1, 0.0);
    store.assign(SUBS * nb, 0.0);
    seg.assign(LearnStats::SEG_MAX * nb, 0.0);
    srt.assign(LearnStats::SEG_MAX, 0.0);
    wSm.assign(nb, 0);
    wPk.assign(nb, 0);
    bLo.assign(BandMap::BANDS, 0);
    bHi.assign(BandMap::BANDS, 0);
    bFr.assign(BandMap::BANDS, 0.0);
    sn = 0;
    sLen = 0;
    ns = 0;
    wKey = -1.0f;
    floorKeyReduction = -1e9f;
    floorKeyTilt = -1e9f;

    fft.build(n);
    buildTrackerConstants(*this, base);
    buildLogFrequencies(*this);
    refDb = BandMap::refDbFor(n);
    BandMap::build(n, fs, bLo.data(), bHi.data(), bFr.data());

    clear();
}

void WindowSet::clear() noexcept
{
    for (auto* v : { &inL, &inR, &outL, &outR, &prior, &acc, &sm, &actMin, &nAd, &store })
        std::fill(v->begin(), v->end(), 0.0);
    std::fill(gain.begin(), gain.end(), 1.0);
    std::fill(minSt.begin(), minSt.end(), std::numeric_limits<double>::infinity());
    pos = opos = fill = frames = cnt = 0;
    tn = tv = su = sf = tt = 0;
}

} // namespace denoise
