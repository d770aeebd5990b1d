#pragma once

#include "BandMap.h"
#include "Fft.h"
#include "LearnStats.h"

#include <vector>

namespace denoise
{

inline constexpr int SUBS = 6;          // stretches the noise tracker keeps

// Everything one window size needs: built once when the engine is prepared, never resized, so
// the audio thread only ever clears and uses it. Arrays of nb = half + 1 values run over the
// bins 0..half.
struct WindowSet
{
    // Builds the set for window size n (base size `base` before the sample-rate multiple) at
    // sample rate fs: every array allocated, every per-size constant computed, then cleared.
    void build(int n, int base, double fs);

    // Clears the signal state (rings, tracker, carried estimates, gains); keeps the learned
    // noise, the floor, the smoothing widths with their keys, and the LEARN stretches.
    void clear() noexcept;

    int size = 0;
    int mask = 0;
    int hop = 0;
    int half = 0;
    double hopT = 0.0;
    double binHz = 0.0;
    Fft fft;                        // the transform with its work buffers (both channels packed)
    std::vector<double> win;
    std::vector<double> winOut;     // output weight: half the window over N, for the overlap-add
    std::vector<double> inL, inR;
    std::vector<double> outL, outR;
    std::vector<double> psd;
    std::vector<double> cs;         // nb + 1 prefix sums
    std::vector<double> noise;
    std::vector<double> floor;
    std::vector<double> prior;
    std::vector<double> gain;
    std::vector<double> tmp;        // also the tracker's scratch, before the gain step fills it
    std::vector<double> acc;
    std::vector<double> sm;
    std::vector<double> actMin;
    std::vector<double> minSt;
    std::vector<double> nAd;
    std::vector<double> lg;
    std::vector<double> store;      // SUBS x nb
    std::vector<double> logF;
    std::vector<double> seg;        // LearnStats::SEG_MAX x nb
    std::vector<double> sacc;
    int sn = 0;
    int sLen = 0;
    int ns = 0;
    std::vector<double> srt;        // LearnStats::SEG_MAX
    std::vector<int> wSm;
    std::vector<int> wPk;
    int sub = 0;
    int warm = 0;
    std::vector<int> bLo, bHi;      // BandMap::BANDS each
    double aS = 0.0;
    double bias = 1.0;
    double refDb = 0.0;
    std::vector<double> bFr;        // BandMap::BANDS
    int pos = 0;
    int opos = 0;
    int fill = 0;
    int frames = 0;
    int cnt = 0;
    int tn = 0, tv = 0, su = 0, sf = 0, tt = 0;
    float wKey = -1.0f;
    float floorKeyReduction = -1e9f;
    float floorKeyTilt = -1e9f;
};

} // namespace denoise
