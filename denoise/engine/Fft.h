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

    // Makes the tables for size n (a power of two, at least 2). When re and im are given, the
    // faster transform is planned for exactly those arrays of n doubles.
    void build(int n, double* re = nullptr, double* im = nullptr);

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
    void dropPlan() noexcept;

    // Split-array plans of the faster transform. The inverse is the forward transform with the
    // real and imaginary arrays exchanged; it gets its own plan so that each plan sees exactly
    // the pointer alignment it was made for.
    void* plan = nullptr;
    void* planInverse = nullptr;
};

} // namespace denoise
