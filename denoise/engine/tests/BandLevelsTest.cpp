/*
 * Pins the decibel scale, the band averaging and the mean gain cut that BandLevels::compute gives
 * for spectra whose answer is known in closed form. The first three tests turn sines into power
 * per bin with stereoPsd; the other three use flat power, so an expected level is 10 log10 of the
 * bin power less refDb. Bands owns the arrays that BandMap::build fills and lends them out through
 * map(). Each test runs compute before it reads level.
 */
#include "denoise/engine/BandLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace denoise
{

namespace
{

constexpr double PI = 3.14159265358979323846;

// Power per bin as the engine takes it: both channels sine-windowed into one complex DFT,
// psd[k] = (|Z[k]|^2 + |Z[N-k]|^2) / (2N).
std::vector<double> stereoPsd(const std::vector<double>& left, const std::vector<double>& right)
{
    const int n = static_cast<int>(left.size());
    std::vector<std::complex<double>> x(static_cast<size_t>(n)), twiddle(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const double w = std::sin(PI * (i + 0.5) / n);
        x[static_cast<size_t>(i)] = { left[static_cast<size_t>(i)] * w, right[static_cast<size_t>(i)] * w };
        twiddle[static_cast<size_t>(i)] = std::polar(1.0, -2.0 * PI * i / n);
    }
    std::vector<std::complex<double>> z(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
    {
        std::complex<double> s = 0.0;
        for (int i = 0; i < n; ++i)
            s += x[static_cast<size_t>(i)] * twiddle[static_cast<size_t>((static_cast<long>(k) * i) % n)];
        z[static_cast<size_t>(k)] = s;
    }
    std::vector<double> psd(static_cast<size_t>(n / 2 + 1));
    // Packing left as real and right as imaginary mixes them in Z[k], but adding |Z[N-k]|^2
    // cancels the cross terms and leaves (|L[k]|^2 + |R[k]|^2) / N, whatever the phase between the
    // channels. Bins 0 and n / 2 are their own mirror, so their power is added twice; the modulo
    // keeps k = 0 inside the array.
    for (int k = 0; k <= n / 2; ++k)
        psd[static_cast<size_t>(k)] = (std::norm(z[static_cast<size_t>(k)]) + std::norm(z[static_cast<size_t>((n - k) % n)])) / (2.0 * n);
    return psd;
}

// A whole cyclesPerWindow puts the sine exactly on that bin; a fraction such as 200.5 puts it
// midway between two.
std::vector<double> sine(int n, double cyclesPerWindow, double phase)
{
    std::vector<double> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)] = std::sin(2.0 * PI * cyclesPerWindow * i / n + phase);
    return s;
}

struct Bands
{
    Bands(int size, double rate) : n(size)
    {
        // The vectors' default initialisers run before this body, so build writes into arrays
        // already BANDS long.
        BandMap::build(n, rate, bLo.data(), bHi.data(), bFr.data());
        refDb = BandMap::refDbFor(n);
    }
    // Passes pointers into this object's vectors, so the Bands must outlive the use of the map.
    BandMap map() const { return { bLo.data(), bHi.data(), bFr.data(), refDb }; }

    int n;
    std::vector<int> bLo = std::vector<int>(BandMap::BANDS), bHi = std::vector<int>(BandMap::BANDS);
    std::vector<double> bFr = std::vector<double>(BandMap::BANDS);
    double refDb = 0.0;
};

} // namespace

TEST(BandLevels, FullScaleSineReadsZeroDecibelsAtItsBinForEveryWindowSize)
{
    for (int n : { 1024, 2048, 4096 })
    {
        const int bin = n / 16;
        // On a bin centre each channel peaks near N / pi, so the bin holds about 2N / pi^2: 415,
        // or 26.2 dB, for N = 2048. refDb has to cancel that at each size for the reading to be 0.
        const auto psd = stereoPsd(sine(n, bin, 0.3), sine(n, bin, 1.1));
        const std::vector<double> gain(psd.size(), 1.0), noise(psd.size(), 0.0);

        // One band reading the sine's bin alone, one interpolated exactly at it.
        Bands b(n, 48000.0);
        b.bLo[10] = bin;
        b.bHi[10] = bin;
        b.bLo[11] = bin;
        b.bHi[11] = BandMap::INTERPOLATED;
        b.bFr[11] = 0.0;

        BandLevels levels;
        levels.compute(psd.data(), gain.data(), noise.data(), 1.0, false, b.map());
        EXPECT_NEAR(levels.level(BandLevels::List::input, 10), 0.0, 1e-3) << n;
        EXPECT_NEAR(levels.level(BandLevels::List::input, 11), 0.0, 1e-3) << n;
        EXPECT_NEAR(levels.level(BandLevels::List::output, 10), 0.0, 1e-3) << n;
    }
}

TEST(BandLevels, WideBandReadsTheSinesPowerSpreadOverItsBins)
{
    // The sine window spreads a sine's power over its neighbours: in all, pi^2 / 8 of the peak.
    const int n = 2048;
    Bands b(n, 48000.0);
    const int band = 95;
    const int lo = b.bLo[band], hi = b.bHi[band];
    // INTERPOLATED in bHi is a marker, not a bin, so the midpoint and width taken from hi mean
    // something only for a band that averages.
    ASSERT_NE(hi, BandMap::INTERPOLATED);
    const int bin = (lo + hi) / 2;
    const auto psd = stereoPsd(sine(n, bin, 0.0), sine(n, bin, 0.5));
    const std::vector<double> gain(psd.size(), 1.0), noise(psd.size(), 0.0);

    BandLevels levels;
    levels.compute(psd.data(), gain.data(), noise.data(), 1.0, false, b.map());
    // The band reads the mean over its hi - lo + 1 bins: with 8 bins, 1.2337 / 8 would be about
    // -8.1 dB. The tolerance leaves room for the little power that falls outside the band.
    const double expected = 10.0 * std::log10(PI * PI / 8.0 / (hi - lo + 1));
    EXPECT_NEAR(levels.level(BandLevels::List::input, band), expected, 0.02);
    EXPECT_LT(levels.level(BandLevels::List::input, 40), -80.0); // far from the sine
}

TEST(BandLevels, OpenGainsReadZeroDecibelsAndNoReduction)
{
    const int n = 2048;
    Bands b(n, 48000.0);
    const auto psd = stereoPsd(sine(n, 200.5, 0.0), sine(n, 37.0, 0.0));
    const std::vector<double> gain(psd.size(), 1.0), noise(psd.size(), 1e-6);

    BandLevels levels;
    EXPECT_EQ(levels.compute(psd.data(), gain.data(), noise.data(), 1.0, false, b.map()), 0.0);
    for (int band = 0; band < BandMap::BANDS; ++band)
    {
        EXPECT_NEAR(levels.level(BandLevels::List::gain, band), 0.0, 1e-6);
        EXPECT_FLOAT_EQ(levels.level(BandLevels::List::output, band), levels.level(BandLevels::List::input, band));
        EXPECT_NEAR(levels.level(BandLevels::List::noise, band), -60.0 - b.refDb, 1e-4);
    }
}

TEST(BandLevels, ReductionIsTheMeanGainCutOverTheBandsInRange)
{
    // At 32 kHz four bands lie above 16 kHz: they read -200 dB and gain 0 dB and do not count.
    const int n = 2048;
    Bands b(n, 32000.0);
    const std::vector<double> psd(static_cast<size_t>(n / 2 + 1), 1e-4), noise(psd.size(), 0.0);
    const std::vector<double> gain(psd.size(), 0.25); // -12.04 dB

    BandLevels levels;
    const double red = levels.compute(psd.data(), gain.data(), noise.data(), 1.0, false, b.map());
    // The reduction is a positive number of decibels, 12.04 here. Were the four 0 dB bands
    // averaged in, it would be 12.04 * 92 / 96, about 11.54.
    EXPECT_NEAR(red, -20.0 * std::log10(0.25), 1e-6);
    for (int band = 0; band < BandMap::BANDS; ++band)
    {
        if (band >= 92)
        {
            // Bands out of range hold a plain -200 with no refDb taken off, unlike a band in range
            // with zero power, which reads -200 - refDb.
            EXPECT_EQ(levels.level(BandLevels::List::input, band), -200.0f);
            EXPECT_EQ(levels.level(BandLevels::List::output, band), -200.0f);
            EXPECT_EQ(levels.level(BandLevels::List::noise, band), -200.0f);
            EXPECT_EQ(levels.level(BandLevels::List::gain, band), 0.0f);
        }
        else
        {
            EXPECT_NEAR(levels.level(BandLevels::List::gain, band), 20.0 * std::log10(0.25), 1e-4);
            EXPECT_NEAR(levels.level(BandLevels::List::output, band) - levels.level(BandLevels::List::input, band),
                        20.0 * std::log10(0.25), 1e-4);
        }
    }
}

TEST(BandLevels, ListenShowsWhatTheGainsTakeAway)
{
    const int n = 2048;
    Bands b(n, 48000.0);
    const std::vector<double> psd(static_cast<size_t>(n / 2 + 1), 1e-4), noise(psd.size(), 0.0);
    std::vector<double> gain(psd.size(), 1.0);
    for (size_t k = psd.size() / 2; k < psd.size(); ++k)
        gain[k] = 0.5;

    BandLevels levels;
    // With the listen argument true, output power follows (1 - gain)^2: open bins give nothing,
    // and bins at gain 0.5 keep a quarter, -6.02 dB.
    levels.compute(psd.data(), gain.data(), noise.data(), 1.0, true, b.map());
    const float in = levels.level(BandLevels::List::input, 0);
    EXPECT_NEAR(in, -40.0 - b.refDb, 1e-4);
    // Bands 0..85 lie below 12 kHz (bin 512), where nothing is taken away.
    EXPECT_NEAR(levels.level(BandLevels::List::output, 10), -200.0 - b.refDb, 1e-3);
    EXPECT_NEAR(levels.level(BandLevels::List::output, 95), in + 20.0 * std::log10(0.5), 1e-4);
    EXPECT_NEAR(levels.level(BandLevels::List::gain, 95), 20.0 * std::log10(0.5), 1e-4);
}

TEST(BandLevels, NoiseWhileLearningIsTheMeanHeardSoFar)
{
    const int n = 1024;
    Bands b(n, 48000.0);
    const std::vector<double> psd(static_cast<size_t>(n / 2 + 1), 1e-4), gain(psd.size(), 1.0);
    const std::vector<double> acc(psd.size(), 10 * 1e-6); // ten windows heard

    BandLevels levels;
    // The fourth argument scales the noise source: ten windows summed to 1e-5 per bin, times 1 /
    // 10, give 1e-6, or -60 dB before refDb.
    levels.compute(psd.data(), gain.data(), acc.data(), 1.0 / 10, false, b.map());
    for (int band : { 0, 30, 95 })
        EXPECT_NEAR(levels.level(BandLevels::List::noise, band), -60.0 - b.refDb, 1e-4);

    // Before the first window is heard the noise source reads nothing.
    levels.compute(psd.data(), gain.data(), acc.data(), 0.0, false, b.map());
    EXPECT_NEAR(levels.level(BandLevels::List::noise, 50), -200.0 - b.refDb, 1e-3);
}

} // namespace denoise
