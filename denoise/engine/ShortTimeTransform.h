#pragma once

#include "Fft.h"
#include "WindowPower.h"

#include <vector>

namespace denoise
{

// What the short-time transform asks of each window: the one seam between the transform and the
// rule that decides the gains.
class SpectralRule
{
public:
    virtual ~SpectralRule() = default;

    // The window's input was all zero: it was not transformed and adds nothing to the output.
    virtual void silentWindow() noexcept = 0;

    // psd: the power per bin of both channels (bins 0..half), power: their sum. Returns the real
    // gain per bin to apply to both channels, or null to drop the window (nothing of it reaches
    // the output). May clear the transform.
    virtual const double* gains(const double* psd, const WindowPower& power) noexcept = 0;
};

// The stereo short-time transform of one window size N: the input and output rings, the sine
// window going in and coming out, one complex transform with left in the real part and right
// in the imaginary part, and overlap-add, a window every hop = N / 4 samples. Every sample leaves
// exactly N samples after it entered. Built once (allocates), then cleared and run on the audio
// thread without allocating.
class ShortTimeTransform
{
public:
    void build(int n);
    // Rings to zero, positions to the start; psd keeps its contents.
    void clear() noexcept;

    // n samples in place: each goes into the input rings and the sample N older comes back out;
    // every hop samples one window goes through the rule.
    void process(double* L, double* R, int n, SpectralRule& rule) noexcept;

    int size = 0;
    int mask = 0;                   // size - 1, for ring indices
    int hop = 0;                    // samples between windows
    int half = 0;                   // the highest bin; bins run 0..half
    Fft fft;                        // the transform with its work buffers (both channels packed)
    std::vector<double> win;        // win[i] = sin(pi (i + 0.5) / N), going in
    std::vector<double> winOut;     // going out: half the window over N, so four windows a hop apart add to one
    std::vector<double> inL, inR;   // the last N input samples of each channel
    std::vector<double> outL, outR; // overlap-add accumulators
    std::vector<double> psd;        // power per bin of the current window, half + 1 values
    int pos = 0;                    // next input ring write index
    int opos = 0;                   // next output ring read index
    int fill = 0;                   // samples taken since the last window

private:
    void exchangeRings(double* L, double* R, int m) noexcept;
    void window(SpectralRule& rule) noexcept;
    bool anyEnergy() const noexcept;
    bool windowInput() noexcept;
    void spectrumPower() noexcept;
    void applyGains(const double* g) noexcept;
    void overlapAdd() noexcept;
};

} // namespace denoise
