#pragma once

#include "BinRuns.h"

#include <vector>

namespace denoise
{

// Minimum-statistics noise tracker. The noise at each bin is the least of the smoothed power
// over the last 1.5 s (six stretches of 0.25 s), corrected for how far such a minimum sits
// below the mean, and kept from rising more than 3 dB above its neighbourhood so that a steady
// tone is not taken for noise.

inline constexpr int SUBS = 6;                      // stretches kept
inline constexpr double TRACK_S = 1.5;              // span looked back over
inline constexpr double STRETCH_S = TRACK_S / SUBS; // length of one stretch
inline constexpr double TRACK_SMOOTH_S = 0.12;      // power smoothing time constant and warm-up
inline constexpr int PEAK_PASSES = 4;               // passes of the steady-tone limit
inline constexpr int PEAK_REACH_MIN = 8;            // least half-width of a bin's neighbourhood, in bins
inline constexpr int PEAK_REACH_MAX = 48;           // most half-width of a bin's neighbourhood, in bins
inline constexpr double PEAK_REACH_SHARE = 0.1;     // a tenth of the bin's frequency to each side

// The tracker's state for one window size: arrays of nb = half + 1 values over the bins, built
// once, cleared with the window set.
struct TrackerState
{
    // Sizes every array and computes the per-size constants (bias by the base size).
    void build(int half, double hopT, int base);
    // Restarts the tracking: counters and arrays to zero, minSt to +infinity.
    void clear() noexcept;

    int half = 0;
    std::vector<double> sm;       // smoothed power
    std::vector<double> actMin;   // minimum of the running stretch
    std::vector<double> minSt;    // minimum over the kept stretches
    std::vector<double> nAd;      // the tracked noise power: the tracker's result
    std::vector<double> lg;       // natural logarithm of the corrected minimum
    std::vector<double> lgBefore; // lg before the steady-tone limit (which bins it lowered)
    std::vector<double> store;    // SUBS x nb: the minima of the last stretches
    std::vector<double> cs;       // nb + 1 prefix sums of lg
    std::vector<int> wPk;         // half-width, in bins, of each bin's neighbourhood
    std::vector<BinRun> runs;     // bins 1..half in runs of wPk for the limit, in order
    int runCount = 0;
    int sub = 0;       // windows per stretch
    int warm = 0;      // windows of warm-up
    double aS = 0.0;   // smoothing factor per window
    double bias = 1.0; // how far the minimum sits below the mean at full length
    int tn = 0;        // warm-up windows so far
    int tv = 0;        // windows in the running stretch
    int su = 0;        // next slot of store
    int sf = 0;        // slots of store in use, at most SUBS
    int tt = 0;        // windows watched, at most SUBS x sub
};

// One heard window with power psd (nb values): updates the state and, once warmed up, nAd.
void trackNoise(TrackerState& t, const double* psd) noexcept;

} // namespace denoise
