#pragma once

#include "BinRuns.h"

#include <vector>

namespace denoise
{

// The gain per bin: a decision-directed estimate of the a-priori signal-to-noise ratio
// (steady on noise, quick on anything standing clear of it), a Wiener gain never below the
// floor that reduction and tilt set, then smoothing across frequency and in time (quick to
// open, `release` to close). Also LISTEN, which plays what the reduction takes away.

inline constexpr double XI_MIN = 0.001;        // least a-priori ratio (-30 dB)
inline constexpr double FAST = 0.15;           // slope of the quick path
inline constexpr double FAST_FROM = 4.0;       // instantaneous ratio where the quick path starts
inline constexpr double ATTACK_S = 0.003;      // opening time constant
inline constexpr double LISTEN_GLIDE_S = 0.02; // LISTEN fades in and out over this

// The per-block constants derived from the settings.
struct GainConstants
{
    double thr = 1.0;  // noise reference raised by `threshold` dB of power
    double beta = 0.0; // weight of the previous window in the estimate
    bool soft = false; // smoothing across neighbouring frequencies
    double aAtt = 1.0; // share of the way an opening gain moves per window
    double aRel = 1.0; // share of the way a closing gain moves per window
};

// The gain rule's state for one window size: arrays of nb = half + 1 values over the bins,
// built once; prior and gain restart with the window set, the rest is rebuilt when its settings
// change.
struct GainState
{
    // Sizes every array and places the bins on the log-frequency scale (binHz hertz per bin).
    void build(int half, double binHz);
    // The first window after this starts from full gain and no carried estimate.
    void clear() noexcept;

    int half = 0;
    std::vector<double> floor; // lowest gain per bin, from reduction and tilt
    std::vector<double> prior; // a-priori estimate carried between windows
    std::vector<double> gain;  // gain per bin actually applied
    std::vector<double> tmp;   // target gain per bin of the current window
    std::vector<double> cs;    // nb + 1 prefix sums of the window's power
    std::vector<double> logF;  // where each bin lies between 20 Hz (0) and 20 kHz (1)
    std::vector<int> wSm;      // half-width, in bins, of the power smoothing
    std::vector<BinRun> wRuns; // bins 0..half in runs of wSm, in order
    int wRunCount = 0;
    float wKey = -1.0f;              // the smoothing wSm was built for
    float floorKeyReduction = -1e9f; // the reduction floor was built for
    float floorKeyTilt = -1e9f;      // the tilt floor was built for
};

// 0.4 s at full smoothing, growing with the square of the setting.
double smoothTau(float smoothing) noexcept;

GainConstants gainConstants(float threshold, float smoothing, float release, double hopT) noexcept;

// gainConstants kept with the values it was worked out from, and worked out again only when one
// of them changes: a block whose settings stand still skips its powers and exponentials.
struct KeptGainConstants
{
    const GainConstants& update(float threshold, float smoothing, float release, double hopT) noexcept;

    GainConstants value;
    // Not numbers at first, so the first update works the constants out (as does any update with
    // a value that is not a number).
    float threshold = __builtin_nanf(""), smoothing = __builtin_nanf(""), release = __builtin_nanf("");
    double hopT = __builtin_nan("");
};

// Rebuild wSm (power smoothing half-widths) and floor when their settings no longer match
// the keys they were built for.
void updateSmoothingWidths(GainState& s, float smoothing, double binHz) noexcept;
void updateFloor(GainState& s, float reduction, float tilt) noexcept;

// Fills s.tmp with the target gain of this window from its power psd, the noise reference nz
// (nb values each) and s.prior.
void targetGains(GainState& s, const double* psd, const double* nz, const GainConstants& c) noexcept;

// Moves s.gain towards s.tmp (smoothed across frequency when `acrossFrequency`) and returns
// the sum of the new gains.
double smoothGains(GainState& s, const GainConstants& c, bool acrossFrequency) noexcept;

// LISTEN over one block: glides `lis` towards `on` over 20 ms and blends the output towards
// the lined-up input less the processed signal. Returns the new `lis`.
double listen(double lis, bool on, double* L, double* R, const double* dryL, const double* dryR,
              int n, double fs) noexcept;

} // namespace denoise
