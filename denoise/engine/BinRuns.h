#pragma once

namespace denoise
{

// Bins first..last that share a neighbourhood half-width w, with edge set when each bin's
// neighbourhood k - w..k + w leaves the spectrum (those bins take their own widths, bin by bin).
struct BinRun
{
    int first = 0, last = 0, w = 0;
    bool edge = false;
};

// Cuts bins first..last, whose half-widths are widths[k], into runs in order: a run ends where
// the width changes or a neighbourhood starts or stops leaving lo..hi; neighbouring edge bins
// form one run whatever their widths. Writes at most last - first + 1 runs; returns how many.
// The box averages walk these runs instead of comparing widths bin by bin every window.
int cutBinRuns(const int* widths, int first, int last, int lo, int hi, BinRun* out) noexcept;

// The runs, from runs[0], that hold bins from on: the first whose last bin is at or past from.
const BinRun* runFrom(const BinRun* runs, int count, int from) noexcept;

} // namespace denoise
