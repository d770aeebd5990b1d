#include "Fft.h"

#include "Vectorise.h"

#include "Shared/vst3/QiroFx/Lanes.h"

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace denoise
{

namespace
{
// The largest size planned as it is; measured against the planner's estimated plans for 4096
// to 16384 points, which run two to three times slower per point than this one.
constexpr int LARGEST_PLANNED = 2048;

// The planner keeps global state: plans are made and destroyed one at a time.
std::mutex& plannerLock()
{
    static std::mutex m;
    return m;
}
} // namespace

Fft::~Fft()
{
    release();
}

void Fft::release() noexcept
{
    std::lock_guard<std::mutex> g(plannerLock());
    if (plan != nullptr)
        fftw_destroy_plan(static_cast<fftw_plan>(plan));
    if (planInverse != nullptr)
        fftw_destroy_plan(static_cast<fftw_plan>(planInverse));
    fftw_free(timeBuf);
    fftw_free(specBuf);
    fftw_free(scratch);
    plan = planInverse = nullptr;
    timeBuf = specBuf = scratch = nullptr;
}

void Fft::build(int n, bool fast)
{
    release();
    size = n;
    rev.assign(static_cast<size_t>(n), 0);
    cos.assign(static_cast<size_t>(n / 2), 0.0);
    sin.assign(static_cast<size_t>(n / 2), 0.0);

    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        rev[static_cast<size_t>(i)] = r;
    }
    const double w = 2.0 * M_PI / n;
    for (int k = 0; k < n / 2; ++k)
    {
        cos[static_cast<size_t>(k)] = std::cos(w * k);
        sin[static_cast<size_t>(k)] = std::sin(w * k);
    }

    std::lock_guard<std::mutex> g(plannerLock());
    timeBuf = fftw_alloc_real(2 * static_cast<size_t>(n));
    specBuf = fftw_alloc_real(2 * static_cast<size_t>(n));
    if (timeBuf == nullptr || specBuf == nullptr)
        throw std::bad_alloc();
    std::fill(timeBuf, timeBuf + 2 * n, 0.0);
    std::fill(specBuf, specBuf + 2 * n, 0.0);
    part = n;
    if (!fast)
        return;
    if (n > LARGEST_PLANNED)
    {
        buildJoining(n / LARGEST_PLANNED);
        auto* from = reinterpret_cast<fftw_complex*>(scratch);
        auto* to = reinterpret_cast<fftw_complex*>(specBuf);
        plan = fftw_plan_dft_1d(part, from, to, FFTW_FORWARD, FFTW_ESTIMATE);
        planInverse = fftw_plan_dft_1d(part, from, to, FFTW_BACKWARD, FFTW_ESTIMATE);
        return;
    }
    auto* t = reinterpret_cast<fftw_complex*>(timeBuf);
    auto* f = reinterpret_cast<fftw_complex*>(specBuf);
    plan = fftw_plan_dft_1d(n, t, f, FFTW_FORWARD, FFTW_ESTIMATE);
    planInverse = fftw_plan_dft_1d(n, f, t, FFTW_BACKWARD, FFTW_ESTIMATE);
}

// Called with the planner lock held.
void Fft::buildJoining(int parts)
{
    part = size / parts;
    scratch = fftw_alloc_real(2 * static_cast<size_t>(size));
    if (scratch == nullptr)
        throw std::bad_alloc();
    std::fill(scratch, scratch + 2 * size, 0.0);
    // Part b holds the samples at positions j * parts + r, r the bit reversal of b: after the
    // parts' transforms the radix-2 steps join neighbouring parts, as the reference transform's
    // later stages do.
    int bits = 0;
    while ((1 << bits) < parts)
        ++bits;
    partOrder.assign(static_cast<size_t>(parts), 0);
    for (int b = 0; b < parts; ++b)
    {
        int r = 0;
        for (int i = 0; i < bits; ++i)
            r |= ((b >> i) & 1) << (bits - 1 - i);
        partOrder[static_cast<size_t>(b)] = r;
    }
    twiddleRe.clear();
    twiddleIm.clear();
    for (int half = part; half < size; half *= 2)
        for (int k = 0; k < half; ++k)
        {
            const double c = std::cos(M_PI * k / half), sn = std::sin(M_PI * k / half);
            twiddleRe.insert(twiddleRe.end(), { c, c });
            twiddleIm.insert(twiddleIm.end(), { sn, -sn });
        }
}

// Every butterfly of one radix-2 step over `size` values, pair by pair of neighbouring runs of
// `half` complex values: two(e, o, j) for the butterflies at doubles j and j + 2 of the pair
// whose runs start at doubles e and o where the lanes are, else one(e, o, j) for the one at j.
// half is a power of two of at least the planned part's size, so the butterflies pair up.
template <typename Two, typename One>
[[gnu::always_inline]] inline void eachButterfly(int size, int half, Two two, One one) noexcept
{
    for (int start = 0; start < size; start += 2 * half)
    {
        const std::ptrdiff_t e = 2 * start, o = e + 2 * half;
#if QIRO_LANES
        (void) one;
        for (int k = 0; k < half; k += 2)
            two(e, o, 2 * k);
#else
        (void) two;
        for (int k = 0; k < half; ++k)
            one(e, o, 2 * k);
#endif
    }
}

// One radix-2 step of the forward transform, in place: every pair of neighbouring transforms
// of `half` points becomes one of 2 x half points, e + w o and e - w o with w = exp(-i pi k / half).
DENOISE_VECTOR_CLONES
void Fft::joinLevel(double* z, int half) const noexcept
{
    const double* wr = twiddleRe.data() + 2 * (half - part);
    const double* wi = twiddleIm.data() + 2 * (half - part);
#if QIRO_LANES
    const auto two = [&](std::ptrdiff_t ei, std::ptrdiff_t oi, int j) {
        using namespace qiro::lanes;
        double* e = z + ei + j;
        double* o = z + oi + j;
        const Doubles4 ov = loadDoubles(o), ev = loadDoubles(e);
        const Doubles4 t = ov * loadDoubles(wr + j) + pick<1, 0, 3, 2>(ov) * loadDoubles(wi + j);
        storeDoubles(e, ev + t);
        storeDoubles(o, ev - t);
    };
#else
    const auto two = [](std::ptrdiff_t, std::ptrdiff_t, int) {};
#endif
    eachButterfly(size, half, two, [&](std::ptrdiff_t ei, std::ptrdiff_t oi, int j) {
        double* e = z + ei + j;
        double* o = z + oi + j;
        const double tr = o[0] * wr[j] + o[1] * wi[j];
        const double ti = o[1] * wr[j + 1] + o[0] * wi[j + 1];
        const double er = e[0], eim = e[1];
        e[0] = er + tr;
        e[1] = eim + ti;
        o[0] = er - tr;
        o[1] = eim - ti;
    });
}

// The inverse of a joining step, undivided: a + b and (a - b) exp(+i pi k / half).
DENOISE_VECTOR_CLONES
void Fft::splitLevel(const double* in, double* out, int half) const noexcept
{
    const double* wr = twiddleRe.data() + 2 * (half - part);
    const double* wi = twiddleIm.data() + 2 * (half - part);
#if QIRO_LANES
    const auto two = [&](std::ptrdiff_t ai, std::ptrdiff_t bi, int j) {
        using namespace qiro::lanes;
        const Doubles4 av = loadDoubles(in + ai + j), bv = loadDoubles(in + bi + j);
        const Doubles4 d = av - bv;
        storeDoubles(out + ai + j, av + bv);
        storeDoubles(out + bi + j, d * loadDoubles(wr + j) - pick<1, 0, 3, 2>(d) * loadDoubles(wi + j));
    };
#else
    const auto two = [](std::ptrdiff_t, std::ptrdiff_t, int) {};
#endif
    eachButterfly(size, half, two, [&](std::ptrdiff_t ai, std::ptrdiff_t bi, int j) {
        const double* a = in + ai + j;
        const double* b = in + bi + j;
        const double dr = a[0] - b[0], di = a[1] - b[1];
        double* sum = out + ai + j;
        double* diff = out + bi + j;
        sum[0] = a[0] + b[0];
        sum[1] = a[1] + b[1];
        diff[0] = dr * wr[j] - di * wi[j];
        diff[1] = di * wr[j + 1] - dr * wi[j + 1];
    });
}

// Every parts-th complex value from `from` into `to`, one after the other, and back; four
// at a time (count is a multiple of four), so the loop's own steps are shared out.
DENOISE_VECTOR_CLONES
static void takeEvery(double* to, const double* from, int parts, int count) noexcept
{
    const int step = 2 * parts;
    for (int j = 0; j < count; j += 4, to += 8, from += 4 * step)
    {
        std::memcpy(to, from, 2 * sizeof(double));
        std::memcpy(to + 2, from + step, 2 * sizeof(double));
        std::memcpy(to + 4, from + 2 * step, 2 * sizeof(double));
        std::memcpy(to + 6, from + 3 * step, 2 * sizeof(double));
    }
}

DENOISE_VECTOR_CLONES
static void putEvery(double* to, const double* from, int parts, int count) noexcept
{
    const int step = 2 * parts;
    for (int j = 0; j < count; j += 4, from += 8, to += 4 * step)
    {
        std::memcpy(to, from, 2 * sizeof(double));
        std::memcpy(to + step, from + 2, 2 * sizeof(double));
        std::memcpy(to + 2 * step, from + 4, 2 * sizeof(double));
        std::memcpy(to + 3 * step, from + 6, 2 * sizeof(double));
    }
}

void Fft::forwardJoined() noexcept
{
    const int parts = size / part;
    for (int b = 0; b < parts; ++b)
    {
        double* to = scratch + 2 * b * part;
        takeEvery(to, timeBuf + 2 * partOrder[static_cast<size_t>(b)], parts, part);
        fftw_execute_dft(static_cast<fftw_plan>(plan), reinterpret_cast<fftw_complex*>(to),
                         reinterpret_cast<fftw_complex*>(specBuf + 2 * b * part));
    }
    for (int half = part; half < size; half *= 2)
        joinLevel(specBuf, half);
}

void Fft::inverseJoined() noexcept
{
    for (int half = size / 2; half >= part; half /= 2)
        splitLevel(half == size / 2 ? specBuf : scratch, scratch, half);
    const int parts = size / part;
    for (int b = 0; b < parts; ++b)
    {
        double* result = specBuf + 2 * b * part;
        fftw_execute_dft(static_cast<fftw_plan>(planInverse), reinterpret_cast<fftw_complex*>(scratch + 2 * b * part),
                         reinterpret_cast<fftw_complex*>(result));
        putEvery(timeBuf + 2 * partOrder[static_cast<size_t>(b)], result, parts, part);
    }
}

// The part order is a bit reversal, its own inverse: the part holding residue r is part r'.
double* Fft::group(int residue) noexcept
{
    return timeBuf + 2 * part * (joined() ? partOrder[static_cast<size_t>(residue)] : 0);
}

void Fft::forwardFromGroups() noexcept
{
    if (!(planned() && joined()))
    {
        forward();
        return;
    }
    for (int b = 0; b < size / part; ++b)
        fftw_execute_dft(static_cast<fftw_plan>(plan), reinterpret_cast<fftw_complex*>(timeBuf + 2 * b * part),
                         reinterpret_cast<fftw_complex*>(specBuf + 2 * b * part));
    for (int half = part; half < size; half *= 2)
        joinLevel(specBuf, half);
}

void Fft::inverseUnscaledIntoGroups() noexcept
{
    if (!(planned() && joined()))
    {
        inverseUnscaled();
        return;
    }
    for (int half = size / 2; half >= part; half /= 2)
        splitLevel(half == size / 2 ? specBuf : scratch, scratch, half);
    for (int b = 0; b < size / part; ++b)
        fftw_execute_dft(static_cast<fftw_plan>(planInverse), reinterpret_cast<fftw_complex*>(scratch + 2 * b * part),
                         reinterpret_cast<fftw_complex*>(timeBuf + 2 * b * part));
}

void Fft::forward() noexcept
{
    if (planned() && joined())
    {
        forwardJoined();
        return;
    }
    if (planned())
    {
        fftw_execute_dft(static_cast<fftw_plan>(plan), reinterpret_cast<fftw_complex*>(timeBuf),
                         reinterpret_cast<fftw_complex*>(specBuf));
        return;
    }
    std::copy(timeBuf, timeBuf + 2 * size, specBuf);
    radix2<2>(specBuf, specBuf + 1, -1.0);
}

void Fft::inverse() noexcept
{
    inverseUnscaled();
    const double scale = 1.0 / size;
    for (int i = 0; i < 2 * size; ++i)
        timeBuf[i] *= scale;
}

void Fft::inverseUnscaled() noexcept
{
    if (planned() && joined())
        inverseJoined();
    else if (planned())
        fftw_execute_dft(static_cast<fftw_plan>(planInverse), reinterpret_cast<fftw_complex*>(specBuf),
                         reinterpret_cast<fftw_complex*>(timeBuf));
    else
    {
        std::copy(specBuf, specBuf + 2 * size, timeBuf);
        radix2<2>(timeBuf, timeBuf + 1, 1.0);
    }
}

void Fft::forwardRadix2(double* re, double* im) const noexcept
{
    radix2<1>(re, im, -1.0);
}

void Fft::inverseRadix2(double* re, double* im) const noexcept
{
    radix2<1>(re, im, 1.0);
    const double scale = 1.0 / size;
    for (int i = 0; i < size; ++i)
    {
        re[i] *= scale;
        im[i] *= scale;
    }
}

// Value i lives at re[STRIDE * i] and im[STRIDE * i]: split arrays (1) or interleaved (2).
template <int STRIDE>
void Fft::radix2(double* re, double* im, double sign) const noexcept
{
    const int n = size;
    for (int i = 0; i < n; ++i)
    {
        const int j = rev[static_cast<size_t>(i)];
        if (j > i)
        {
            std::swap(re[STRIDE * i], re[STRIDE * j]);
            std::swap(im[STRIDE * i], im[STRIDE * j]);
        }
    }
    for (int len = 2; len <= n; len <<= 1)
    {
        const int halfLen = len / 2;
        const int stride = n / len;
        for (int start = 0; start < n; start += len)
        {
            for (int k = 0; k < halfLen; ++k)
            {
                const double wr = cos[static_cast<size_t>(k * stride)];
                const double wi = sign * sin[static_cast<size_t>(k * stride)];
                const int a = STRIDE * (start + k);
                const int b = a + STRIDE * halfLen;
                const double tr = re[b] * wr - im[b] * wi;
                const double ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

} // namespace denoise
