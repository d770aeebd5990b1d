#pragma once

namespace denoise
{

// cs[0] = 0 and cs[k + 1] = cs[k] + v[k] for k = 0..last: the running sums that box averages
// over neighbouring bins are taken from. Summed in four independent stretches that are joined
// afterwards, so the additions do not all wait on each other; the result differs from one
// running sum only by rounding.
void prefixSums(double* cs, const double* v, int last) noexcept;

// The same sums carried on from the value already in cs[0]: cs[k + 1] = cs[k] + v[k] for
// k = 0..count-1 (renewing the tail of a run of sums after some of its values changed).
void continueSums(double* cs, const double* v, int count) noexcept;

} // namespace denoise
