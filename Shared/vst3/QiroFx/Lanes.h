#pragma once

#include <cstring>

// Four samples side by side (or two, Doubles2) for the per-sample and per-bin loops, as the
// compiler's vector types: a processor-specific clone (QIRO_VECTOR_CLONES) runs each operation
// as one AVX instruction, the portable version as two SSE2 ones, with the same operations in the
// same order either way. Written for GCC and Clang; QIRO_LANES says they are there. The helpers are
// inline and used inside one translation unit's clones, so no vector crosses a call between
// code built for different processors: users build with -Wno-psabi, whose warning is about
// such calls.
#if defined(__GNUC__) && defined(__x86_64__)
#define QIRO_LANES 1

namespace qiro::lanes
{

typedef double Doubles4 __attribute__((vector_size(32)));
typedef double Doubles2 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));
typedef long long Bits4 __attribute__((vector_size(32)));
typedef int Bits4f __attribute__((vector_size(16)));

inline Doubles4 splat(double x) noexcept
{
    return Doubles4 { x, x, x, x };
}

// Loads and stores from memory of any alignment.
template <typename Vector, typename T>
inline Vector loadLanes(const T* p) noexcept
{
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Vector, typename T>
inline void storeLanes(T* p, Vector v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

inline Doubles4 loadDoubles(const double* p) noexcept { return loadLanes<Doubles4>(p); }
inline void storeDoubles(double* p, Doubles4 v) noexcept { storeLanes(p, v); }
inline Doubles2 loadHalf(const double* p) noexcept { return loadLanes<Doubles2>(p); }
inline void storeHalf(double* p, Doubles2 v) noexcept { storeLanes(p, v); }
inline Floats4 loadFloats(const float* p) noexcept { return loadLanes<Floats4>(p); }
inline void storeFloats(float* p, Floats4 v) noexcept { storeLanes(p, v); }

inline Doubles4 widen(Floats4 v) noexcept
{
    return __builtin_convertvector(v, Doubles4);
}

// Rounded to nearest, as a scalar float conversion rounds.
inline Floats4 narrow(Doubles4 v) noexcept
{
    return __builtin_convertvector(v, Floats4);
}

inline Doubles4 magnitude(Doubles4 v) noexcept
{
    return (Doubles4) ((Bits4) v & 0x7FFFFFFFFFFFFFFFLL);
}

inline Floats4 magnitude(Floats4 v) noexcept
{
    return (Floats4) ((Bits4f) v & 0x7FFFFFFF);
}

// a where a > b, else b: the SSE max, which gives b when either is not a number.
inline Doubles4 larger(Doubles4 a, Doubles4 b) noexcept
{
    return a > b ? a : b;
}

inline Floats4 larger(Floats4 a, Floats4 b) noexcept
{
    return a > b ? a : b;
}

// v where the mask is set, else +0.
inline Doubles4 keep(Bits4 mask, Doubles4 v) noexcept
{
    return (Doubles4) (mask & (Bits4) v);
}

inline Floats4 keep(Bits4f mask, Floats4 v) noexcept
{
    return (Floats4) (mask & (Bits4f) v);
}

// {v[A], v[B], v[C], v[D]}.
template <int A, int B, int C, int D>
inline Doubles4 pick(Doubles4 v) noexcept
{
    return __builtin_shufflevector(v, v, A, B, C, D);
}

inline double largestOf(Doubles4 v, double also) noexcept
{
    const double a = v[0] > v[1] ? v[0] : v[1];
    const double b = v[2] > v[3] ? v[2] : v[3];
    const double m = a > b ? a : b;
    return also > m ? also : m;
}

inline bool allSet(Bits4 mask) noexcept
{
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
}

} // namespace qiro::lanes
#endif
