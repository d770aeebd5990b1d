#include "Fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>

namespace denoise
{

namespace
{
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
    plan = planInverse = nullptr;
    timeBuf = specBuf = nullptr;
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
    if (!fast)
        return;
    auto* t = reinterpret_cast<fftw_complex*>(timeBuf);
    auto* f = reinterpret_cast<fftw_complex*>(specBuf);
    plan = fftw_plan_dft_1d(n, t, f, FFTW_FORWARD, FFTW_ESTIMATE);
    planInverse = fftw_plan_dft_1d(n, f, t, FFTW_BACKWARD, FFTW_ESTIMATE);
}

void Fft::forward() noexcept
{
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
    if (planned())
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
