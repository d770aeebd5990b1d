/*
 * Checks the Fft class against a directly summed DFT and against its own radix-2 routines. Random
 * signals with fixed seeds go through transform(), which hides whether a routine works in place on
 * split arrays or between the interleaved time() and spectrum() buffers, so the same assertions
 * serve each Kind. The forward direction must be unscaled and the inverse must carry the factor
 * 1/n. Later tests compare the grouped entry points bit for bit with the ordinary ones and check
 * the lookup tables. An Fft has to be built for its size before a transform runs.
 */
#include "denoise/engine/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace denoise
{
namespace
{

// Complex values as split arrays of equal length; the helpers take the length from re alone.
struct Signal
{
    std::vector<double> re, im;
};

Signal randomSignal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Signal s { std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n)) };
    for (int i = 0; i < n; ++i)
    {
        s.re[static_cast<size_t>(i)] = u(rng);
        s.im[static_cast<size_t>(i)] = u(rng);
    }
    return s;
}

// Sums the definition directly, with sign -1 for forward and +1 for inverse. The result is
// unscaled either way, so an inverse comparison has to divide by n itself.
Signal naiveDft(const Signal& x, double sign)
{
    const size_t n = x.re.size();
    Signal y { std::vector<double>(n), std::vector<double>(n) };
    for (size_t k = 0; k < n; ++k)
    {
        long double sr = 0, si = 0;
        for (size_t t = 0; t < n; ++t)
        {
            // Reducing k * t modulo n keeps the angle within one turn, where cos and sin lose no
            // accuracy to a large argument. For n = 1024 and k = t = 1023 the product 1046529
            // becomes 1.
            const long double a = sign * 2.0L * M_PI * static_cast<long double>((k * t) % n) / n;
            sr += x.re[t] * std::cos(a) - x.im[t] * std::sin(a);
            si += x.re[t] * std::sin(a) + x.im[t] * std::cos(a);
        }
        y.re[k] = static_cast<double>(sr);
        y.im[k] = static_cast<double>(si);
    }
    return y;
}

double maxDiff(const Signal& a, const Signal& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.re.size(); ++i)
        d = std::max({ d, std::abs(a.re[i] - b.re[i]), std::abs(a.im[i] - b.im[i]) });
    return d;
}

// Reference calls the radix-2 routines directly. Planned and Unplanned both go through forward()
// and inverse(), and differ in the flag given to build().
enum class Kind
{
    Reference,
    Planned,
    Unplanned
};

struct Case
{
    int n;
    Kind kind;
};

class FftCases : public ::testing::TestWithParam<Case>
{};

// Runs one transform of the given kind on s, in place.
void transform(Fft& f, Kind kind, Signal& s, bool inverse)
{
    if (kind == Kind::Reference)
    {
        if (inverse)
            f.inverseRadix2(s.re.data(), s.im.data());
        else
            f.forwardRadix2(s.re.data(), s.im.data());
        return;
    }
    // The two buffers swap roles with the direction. Each holds complex values interleaved, so
    // value i occupies doubles 2 * i and 2 * i + 1.
    double* in = inverse ? f.spectrum() : f.time();
    const double* out = inverse ? f.time() : f.spectrum();
    for (size_t i = 0; i < s.re.size(); ++i)
    {
        in[2 * i] = s.re[i];
        in[2 * i + 1] = s.im[i];
    }
    if (inverse)
        f.inverse();
    else
        f.forward();
    for (size_t i = 0; i < s.re.size(); ++i)
    {
        s.re[i] = out[2 * i];
        s.im[i] = out[2 * i + 1];
    }
}

TEST_P(FftCases, ForwardMatchesNaiveDftUnscaled)
{
    const auto [n, kind] = GetParam();
    Signal s = randomSignal(n, 7u + static_cast<unsigned>(n));
    const Signal want = naiveDft(s, -1.0);
    Fft f;
    f.build(n, kind == Kind::Planned);
    EXPECT_EQ(f.planned(), kind == Kind::Planned);
    transform(f, kind, s, false);
    // The allowed error grows with n because unscaled outputs are sums of n terms.
    EXPECT_LT(maxDiff(s, want), 1e-9 * n);
}

TEST_P(FftCases, InverseMatchesNaiveDftDividedByN)
{
    const auto [n, kind] = GetParam();
    Signal s = randomSignal(n, 11u + static_cast<unsigned>(n));
    Signal want = naiveDft(s, 1.0);
    for (size_t i = 0; i < want.re.size(); ++i)
    {
        want.re[i] /= n;
        want.im[i] /= n;
    }
    Fft f;
    f.build(n, kind == Kind::Planned);
    transform(f, kind, s, true);
    EXPECT_LT(maxDiff(s, want), 1e-12 * n);
}

TEST_P(FftCases, RoundTripGivesTheInputBack)
{
    const auto [n, kind] = GetParam();
    Signal s = randomSignal(n, 3u);
    const Signal original = s;
    Fft f;
    f.build(n, kind == Kind::Planned);
    transform(f, kind, s, false);
    transform(f, kind, s, true);
    EXPECT_LT(maxDiff(s, original), 1e-13);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FftCases,
                         ::testing::Values(Case { 8, Kind::Reference }, Case { 64, Kind::Reference },
                                           Case { 1024, Kind::Reference }, Case { 8, Kind::Planned },
                                           Case { 64, Kind::Planned }, Case { 1024, Kind::Planned },
                                           Case { 16, Kind::Unplanned }, Case { 512, Kind::Unplanned }));

TEST(Fft, PlannedTransformAgreesWithReferenceAtEveryWindowSize)
{
    for (int n = 1024; n <= 16384; n *= 2)
    {
        Signal a = randomSignal(n, 5u);
        Signal b = a;
        Fft f;
        // Without a second argument build() must choose the planned transform, which the next
        // assertion confirms.
        f.build(n);
        ASSERT_TRUE(f.planned());
        transform(f, Kind::Planned, a, false);
        f.forwardRadix2(b.re.data(), b.im.data());
        EXPECT_LT(maxDiff(a, b), 1e-10) << n;
        // Each side inverts its own forward result, so the much tighter bound holds after the
        // division by n.
        transform(f, Kind::Planned, a, true);
        f.inverseRadix2(b.re.data(), b.im.data());
        EXPECT_LT(maxDiff(a, b), 1e-14) << n;
    }
}

// The grouped entry points are the same transforms with time() sorted by position modulo the
// group count: the same spectrum and the same time values, to the last bit.
TEST(Fft, GroupedTransformsMatchThePositionOrderedOnes)
{
    for (int n = 1024; n <= 16384; n *= 2)
    {
        SCOPED_TRACE(n);
        const Signal x = randomSignal(n, 9u);
        Fft f;
        f.build(n);
        const int groups = f.groups();
        EXPECT_EQ(groups, n > 2048 ? n / 2048 : 1);
        // Sample i lies in group i % groups at complex place i / groups. With n = 8192 there are 4
        // groups, so sample 10 starts 4 doubles into group 2.
        const auto position = [&](int i) { return f.group(i % groups) + 2 * (i / groups); };

        for (int i = 0; i < n; ++i)
        {
            f.time()[2 * i] = x.re[static_cast<size_t>(i)];
            f.time()[2 * i + 1] = x.im[static_cast<size_t>(i)];
        }
        f.forward();
        // A copy is needed because forwardFromGroups() writes its result to the same buffer.
        const std::vector<double> spectrum(f.spectrum(), f.spectrum() + 2 * n);
        for (int i = 0; i < n; ++i)
        {
            position(i)[0] = x.re[static_cast<size_t>(i)];
            position(i)[1] = x.im[static_cast<size_t>(i)];
        }
        f.forwardFromGroups();
        EXPECT_EQ(std::vector<double>(f.spectrum(), f.spectrum() + 2 * n), spectrum);

        // The spectrum is put back before each inverse, so both start from identical bits whatever
        // a transform leaves in its input.
        std::copy(spectrum.begin(), spectrum.end(), f.spectrum());
        f.inverseUnscaled();
        const std::vector<double> back(f.time(), f.time() + 2 * n);
        std::copy(spectrum.begin(), spectrum.end(), f.spectrum());
        f.inverseUnscaledIntoGroups();
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(position(i)[0], back[2 * static_cast<size_t>(i)]) << i;
            ASSERT_EQ(position(i)[1], back[2 * static_cast<size_t>(i) + 1]) << i;
        }
    }
}

TEST(Fft, TablesHoldBitReversalAndTwiddles)
{
    Fft f;
    f.build(8);
    // Index 1 is 001 in three bits and reverses to 100, which is 4. The twiddle tables hold n / 2
    // entries at angles 2 * pi * k / n, with the sine stored positive.
    EXPECT_EQ(f.rev, (std::vector<int> { 0, 4, 2, 6, 1, 5, 3, 7 }));
    ASSERT_EQ(f.cos.size(), 4u);
    EXPECT_DOUBLE_EQ(f.cos[2], std::cos(M_PI / 2));
    EXPECT_DOUBLE_EQ(f.sin[1], std::sin(M_PI / 4));
}

} // namespace
} // namespace denoise
