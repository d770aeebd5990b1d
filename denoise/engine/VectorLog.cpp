#include "VectorLog.h"

#include "Vectorise.h"

#include <cstdint>
#include <cstring>

namespace denoise
{

namespace
{

inline uint64_t bitsOf(double x) noexcept
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double fromBits(uint64_t b) noexcept
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

constexpr double LN2_HI = 6.93147180369123816490e-01; // ln 2 with its low bits cleared
constexpr double LN2_LO = 1.90821492927058770002e-10; // ln 2 - LN2_HI

// x = 2^e * m with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s) with s = (m - 1) / (m + 1),
// |s| < 0.1716, summed as the odd series s + s^3/3 + ... up to s^21 (the next term is below
// 1e-17 of the sum).
inline double logOne(double x) noexcept
{
    const uint64_t b = bitsOf(x);
    const uint64_t mant = b & 0x000FFFFFFFFFFFFFULL;
    // 1 when the mantissa lies above sqrt(2), by carrying into bit 52 (no compare, no branch).
    const uint64_t high = (mant + (0x0010000000000000ULL - 1 - 0x6A09E667F3BCCULL)) >> 52;
    const double m = fromBits(mant | ((0x3FFULL - high) << 52));
    // Exponent as a double without an integer conversion: (2^52 + e) - 2^52.
    const double e = fromBits(((b >> 52) + high) | 0x4330000000000000ULL) - 4503599627370496.0 - 1023.0;

    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 1.0 / 21.0;
    p = p * z + 1.0 / 19.0;
    p = p * z + 1.0 / 17.0;
    p = p * z + 1.0 / 15.0;
    p = p * z + 1.0 / 13.0;
    p = p * z + 1.0 / 11.0;
    p = p * z + 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    const double f = m - 1.0;
    // 2 atanh(s) = f - f s + 2 s z p keeps the leading term exact.
    const double lnM = f - s * f + 2.0 * s * z * p;
    return e * LN2_HI + (e * LN2_LO + lnM);
}

} // namespace

DENOISE_VECTOR_CLONES
void naturalLogs(const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = logOne(in[i]);
}

} // namespace denoise
