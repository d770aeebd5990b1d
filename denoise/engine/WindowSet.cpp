/*
 * Derives one size's constants first, since the parts are built from them: n = 2048 at 48 kHz
 * gives hop 512, half 1024 and bins 23.4 Hz apart.
 */
#include "WindowSet.h"

#include <cstddef>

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

    stft.build(n);
    tracker.build(half, hopT, base);
    gainRule.build(half, binHz);
    learn.build(half + 1);
    bands.build(n, fs);
    noise.assign(static_cast<std::size_t>(half + 1), 0.0);
    clear();
}

void WindowSet::clear() noexcept
{
    stft.clear();
    tracker.clear();
    gainRule.clear();
    learn.clear();
    frames = 0;
}

} // namespace denoise
