#pragma once

namespace denoise
{

// Reads nDst points from src (nSrc points, at least 2) at `step` source points per
// destination point: a step up to 1 interpolates linearly; a larger step averages
// ceil(step) evenly spaced interpolated reads across it. Reads past either end take the end
// value. Allocates nothing.
void resample(const double* src, int nSrc, double* dst, int nDst, double step) noexcept;

} // namespace denoise
