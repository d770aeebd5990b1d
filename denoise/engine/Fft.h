#pragma once

#include <vector>

namespace denoise
{

// Complex FFT of one power-of-two size on split real/imaginary arrays, in place.
// forward() is unscaled and inverse() divides by N, so a round trip gives the input back.
//
// Two exact transforms live behind the same calls: the radix-2 decimation-in-time transform
// built from the tables below (kept as the reference), and a faster planned transform that
// forward()/inverse() use when it could be made. Building and destruction allocate and must
// stay off the audio thread; the transforms themselves allocate nothing.
class Fft
{
public:
    Fft() = default;
    ~Fft();
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // Makes the tables for size n (a power of two, at least 2) and, when `fast`, plans the
    // faster transform.
    void build(int n, bool fast = true);

    void forward(double* re, double* im) const noexcept;
    void inverse(double* re, double* im) const noexcept;

    // The reference radix-2 transform, whatever else is available.
    void forwardRadix2(double* re, double* im) const noexcept;
    void inverseRadix2(double* re, double* im) const noexcept;

    bool planned() const noexcept { return plan != nullptr && planInverse != nullptr; }

    int size = 0;
    std::vector<int> rev;       // bit-reversed index of every position
    std::vector<double> cos;    // cos(2 pi k / N), k < N / 2
    std::vector<double> sin;    // sin(2 pi k / N), k < N / 2

private:
    void radix2(double* re, double* im, double sign) const noexcept;
    void pack(const double* re, const double* im) const noexcept;
    void unpack(double* re, double* im, double scale) const noexcept;
    void dropPlan() noexcept;

    // The planned transform works on interleaved complex buffers of its own (split arrays
    // measured much slower): the split input is packed into `packed`, transformed out of place
    // into `spectrum` and unpacked again.
    void* plan = nullptr;
    void* planInverse = nullptr;
    double* packed = nullptr;       // 2N doubles
    double* spectrum = nullptr;     // 2N doubles
};

} // namespace denoise
