#include "Fft.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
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
    dropPlan();
}

void Fft::dropPlan() noexcept
{
    std::lock_guard<std::mutex> g(plannerLock());
    if (plan != nullptr)
        fftw_destroy_plan(static_cast<fftw_plan>(plan));
    if (planInverse != nullptr)
        fftw_destroy_plan(static_cast<fftw_plan>(planInverse));
    fftw_free(packed);
    fftw_free(spectrum);
    plan = planInverse = nullptr;
    packed = spectrum = nullptr;
}

void Fft::build(int n, bool fast)
{
    dropPlan();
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

    if (!fast)
        return;
    std::lock_guard<std::mutex> g(plannerLock());
    packed = fftw_alloc_real(2 * static_cast<size_t>(n));
    spectrum = fftw_alloc_real(2 * static_cast<size_t>(n));
    if (packed == nullptr || spectrum == nullptr)
        return;
    auto* in = reinterpret_cast<fftw_complex*>(packed);
    auto* out = reinterpret_cast<fftw_complex*>(spectrum);
    plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    planInverse = fftw_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
}

void Fft::forward(double* re, double* im) const noexcept
{
    if (!planned())
    {
        forwardRadix2(re, im);
        return;
    }
    pack(re, im);
    fftw_execute_dft(static_cast<fftw_plan>(plan), reinterpret_cast<fftw_complex*>(packed),
                     reinterpret_cast<fftw_complex*>(spectrum));
    unpack(re, im, 1.0);
}

void Fft::inverse(double* re, double* im) const noexcept
{
    if (!planned())
    {
        inverseRadix2(re, im);
        return;
    }
    pack(re, im);
    fftw_execute_dft(static_cast<fftw_plan>(planInverse), reinterpret_cast<fftw_complex*>(packed),
                     reinterpret_cast<fftw_complex*>(spectrum));
    unpack(re, im, 1.0 / size);
}

void Fft::pack(const double* re, const double* im) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        packed[2 * i] = re[i];
        packed[2 * i + 1] = im[i];
    }
}

void Fft::unpack(double* re, double* im, double scale) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        re[i] = spectrum[2 * i] * scale;
        im[i] = spectrum[2 * i + 1] * scale;
    }
}

void Fft::forwardRadix2(double* re, double* im) const noexcept
{
    radix2(re, im, -1.0);
}

void Fft::inverseRadix2(double* re, double* im) const noexcept
{
    radix2(re, im, 1.0);
    const double scale = 1.0 / size;
    for (int i = 0; i < size; ++i)
    {
        re[i] *= scale;
        im[i] *= scale;
    }
}

void Fft::radix2(double* re, double* im, double sign) const noexcept
{
    const int n = size;
    for (int i = 0; i < n; ++i)
    {
        const int j = rev[static_cast<size_t>(i)];
        if (j > i)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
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
                const int a = start + k;
                const int b = a + halfLen;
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
