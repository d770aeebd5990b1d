#pragma once

namespace denoise
{

struct WindowSet;

// The gain per bin: a decision-directed estimate of the a-priori signal-to-noise ratio
// (steady on noise, quick on anything standing clear of it), a Wiener gain never below the
// floor that reduction and tilt set, then smoothing across frequency and in time (quick to
// open, `release` to close). Also LISTEN, which plays what the reduction takes away.

inline constexpr double XI_MIN = 0.001;     // least a-priori ratio (-30 dB)
inline constexpr double FAST = 0.15;        // slope of the quick path
inline constexpr double FAST_FROM = 4.0;    // instantaneous ratio where the quick path starts
inline constexpr double ATTACK_S = 0.003;   // opening time constant

// The per-block constants derived from the settings.
struct GainConstants
{
    double thr = 1.0;       // noise reference raised by `threshold` dB of power
    double beta = 0.0;      // weight of the previous window in the estimate
    bool soft = false;      // smoothing across neighbouring frequencies
    double aAtt = 1.0;      // share of the way an opening gain moves per window
    double aRel = 1.0;      // share of the way a closing gain moves per window
};

// 0.4 s at full smoothing, growing with the square of the setting.
double smoothTau(float smoothing) noexcept;

GainConstants gainConstants(float threshold, float smoothing, float release, double hopT) noexcept;

// Where each bin lies between 20 Hz (0) and 20 kHz (1) on a log-frequency scale.
void buildLogFrequencies(WindowSet& s);

// Rebuild wSm (power smoothing half-widths) and floor when their settings no longer match
// the keys they were built for.
void updateSmoothingWidths(WindowSet& s, float smoothing) noexcept;
void updateFloor(WindowSet& s, float reduction, float tilt) noexcept;

// Fills s.tmp with the target gain of this window from s.psd, the noise reference nz (nb
// values) and s.prior.
void targetGains(WindowSet& s, const double* nz, const GainConstants& c) noexcept;

// Moves s.gain towards s.tmp (smoothed across frequency when `acrossFrequency`) and returns
// the sum of the new gains.
double smoothGains(WindowSet& s, const GainConstants& c, bool acrossFrequency) noexcept;

// LISTEN over one block: glides `lis` towards `on` over 20 ms and blends the output towards
// the lined-up input less the processed signal. Returns the new `lis`.
double listen(double lis, bool on, double* L, double* R, const double* dryL, const double* dryR,
              int n, double fs) noexcept;

} // namespace denoise
