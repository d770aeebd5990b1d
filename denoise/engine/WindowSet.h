#pragma once

#include "BandMap.h"
#include "GainRule.h"
#include "LearnStats.h"
#include "NoiseTracker.h"
#include "ShortTimeTransform.h"

#include <vector>

namespace denoise
{

// Everything one window size needs, built once when the engine is prepared and never resized,
// so the audio thread only ever clears and uses it: the transform and the state of each
// algorithm that works on its windows, each owning its own arrays. Arrays of nb = half + 1
// values run over the bins 0..half.
struct WindowSet
{
    // Builds the set for window size n (base size `base` before the sample-rate multiple) at
    // sample rate fs: every array allocated, every per-size constant computed, then cleared.
    void build(int n, int base, double fs);

    // Clears the signal state (rings, tracker, carried estimates, gains, windows heard); keeps
    // the learned noise, the floor, the smoothing widths with their keys, and the LEARN
    // stretches.
    void clear() noexcept;

    int size = 0;              // N
    int mask = 0;              // N - 1
    int hop = 0;               // N / 4, samples between windows
    int half = 0;              // N / 2, the highest bin
    double hopT = 0.0;         // seconds between windows
    double binHz = 0.0;        // hertz per bin
    ShortTimeTransform stft;   // rings, window, transform, overlap-add; psd per window
    TrackerState tracker;      // the tracked noise (nAd) and how it is found
    GainState gainRule;        // the gain per bin and what it is made from
    LearnState learn;          // LEARN: what the passage heard
    BandTable bands;           // the screen's band map
    std::vector<double> noise; // the learned profile as power per bin of this size
    int frames = 0;            // windows analysed since the last clear
};

} // namespace denoise
