#pragma once

namespace denoise
{

// Natural logarithms of n positive, finite, normal doubles (out[i] = ln(in[i])), accurate to a
// few units in the last place. Written without branches or library calls so that the compiler
// can run several values at once; the tracker takes one logarithm per bin per window.
// Zero, negative, subnormal and non-finite inputs give meaningless (but finite or NaN)
// results: callers keep their values positive and normal.
void naturalLogs(const double* in, double* out, int n) noexcept;

} // namespace denoise
