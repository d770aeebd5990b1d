#pragma once

#include <vector>

namespace denoise
{

// Complex FFT of one power-of-two size. forward() is unscaled and inverse() divides by N, so a
// round trip gives the input back.
//
// The transform owns its two interleaved complex buffers (value i: real part at [2i], imaginary
// part at [2i + 1]): forward() reads time() and writes spectrum(), inverse() reads spectrum()
// and writes time(). Callers fill and read them in place, so no copies are made around the
// transform. A planned transform does the work when one could be made; otherwise the radix-2
// decimation-in-time transform built from the tables below, which is also kept, on split
// arrays, as the reference. Building and destruction allocate and must stay off the audio
// thread; the transforms allocate nothing.
//
// The planner's estimated plans lose pace above a few thousand points (their strides stop
// fitting the caches), so a larger planned transform is put together from planned transforms
// of that size: the input taken apart by position modulo the number of parts, each part
// transformed, and the parts joined by radix-2 steps (the inverse runs the same way back).
// Such an inverse uses spectrum() as its working space and leaves it undefined.
class Fft
{
public:
    Fft() = default;
    ~Fft();
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // Makes the tables and buffers for size n (a power of two, at least 2) and, when `fast`,
    // plans the faster transform.
    void build(int n, bool fast = true);

    double* time() noexcept { return timeBuf; }
    double* spectrum() noexcept { return specBuf; }

    void forward() noexcept;
    void inverse() noexcept;
    // The inverse without the division by N, for callers that fold 1 / N into a weighting of
    // their own (a power of two, so the result is the same to the last bit).
    void inverseUnscaled() noexcept;

    // The reference radix-2 transform on split arrays of `size` doubles, in place.
    void forwardRadix2(double* re, double* im) const noexcept;
    void inverseRadix2(double* re, double* im) const noexcept;

    bool planned() const noexcept { return plan != nullptr && planInverse != nullptr; }

    // A caller that windows its own input and overlap-adds its own output can skip a joined
    // transform's sorting of time() by position: time() then holds groups() groups of
    // size / groups() values, group r (at group(r)) the positions r, r + groups(), r + 2 groups(),
    // ... in order. forwardFromGroups() reads time() so grouped, inverseUnscaledIntoGroups()
    // leaves it so; the transforms themselves are those of forward() and inverseUnscaled(). A
    // transform that is not joined has one group, time() itself.
    int groups() const noexcept { return size / part; }
    double* group(int residue) noexcept;
    void forwardFromGroups() noexcept;
    void inverseUnscaledIntoGroups() noexcept;

    int size = 0;
    std::vector<int> rev;    // bit-reversed index of every position
    std::vector<double> cos; // cos(2 pi k / N), k < N / 2
    std::vector<double> sin; // sin(2 pi k / N), k < N / 2

private:
    template <int STRIDE>
    void radix2(double* re, double* im, double sign) const noexcept;
    void release() noexcept;
    void buildJoining(int parts);
    bool joined() const noexcept { return part < size; }
    void forwardJoined() noexcept;
    void inverseJoined() noexcept;
    void joinLevel(double* z, int half) const noexcept;
    void splitLevel(const double* in, double* out, int half) const noexcept;

    int part = 0;                  // size of each planned transform (size when not joined)
    std::vector<int> partOrder;    // which residue modulo the part count each part holds
    std::vector<double> twiddleRe; // per joining level of half-length L: cos(pi k / L), twice
    std::vector<double> twiddleIm; // and sin(pi k / L), then its negative, for k < L
    double* scratch = nullptr;     // 2N doubles for a joined transform

    void* plan = nullptr;        // time -> spectrum
    void* planInverse = nullptr; // spectrum -> time
    double* timeBuf = nullptr;   // 2N doubles
    double* specBuf = nullptr;   // 2N doubles
};

} // namespace denoise
