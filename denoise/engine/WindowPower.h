#pragma once

namespace denoise
{

// The total power of one window (the sum of its bins' powers, in bin order), as the rule asks
// for it: whether it lies above a level. The bins are first summed several at a time, which does
// not wait on each addition in turn; only when that sum lies too near the level for the rounding
// between the two orders to be ruled out is the sum taken again bin by bin. The answer is always
// the one the sum in bin order gives.
class WindowPower
{
public:
    // psd: the powers of bins 0..last (never negative; not numbers and infinities allowed).
    WindowPower(const double* psd, int last) noexcept;

    bool above(double level) const noexcept;
    // The sum in bin order.
    double exact() const noexcept;

private:
    const double* psd;
    int last;
    double quick; // the same sum in another order
};

} // namespace denoise
