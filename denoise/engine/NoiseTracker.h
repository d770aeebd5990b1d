#pragma once

namespace denoise
{

struct WindowSet;

// Minimum-statistics noise tracker. The noise at each bin is the least of the smoothed power
// over the last 1.5 s (six stretches of 0.25 s), corrected for how far such a minimum sits
// below the mean, and kept from rising more than 3 dB above its neighbourhood so that a steady
// tone is not taken for noise.

inline constexpr double TRACK_S = 1.5;          // span looked back over
inline constexpr double TRACK_SMOOTH_S = 0.12;  // power smoothing time constant and warm-up
inline constexpr int PEAK_PASSES = 4;

// The tracker's per-size constants: wPk, sub, warm, aS and bias (chosen by the base size).
void buildTrackerConstants(WindowSet& s, int base);

// One heard window: updates the tracker state from s.psd and, once warmed up, s.nAd.
void trackNoise(WindowSet& s) noexcept;

} // namespace denoise
