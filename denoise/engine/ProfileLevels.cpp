#include "ProfileLevels.h"

#include <algorithm>
#include <cmath>

namespace denoise::profile
{

bool fsAccepted(double fs) noexcept
{
    return fs >= MIN_FS && fs <= MAX_FS;
}

bool valueAccepted(double v) noexcept
{
    return v > -VALUE_LIMIT && v < VALUE_LIMIT;
}

// As std::clamp, by value: it is called once a level, and a reference costs a stack slot
// under the address sanitizer.
float clampLevel(double v) noexcept
{
    return static_cast<float>(v < LEVEL_MIN ? LEVEL_MIN : (LEVEL_MAX < v ? LEVEL_MAX : v));
}

float roundLevel(double v) noexcept
{
    return static_cast<float>(std::round(std::clamp(v, LEVEL_MIN, LEVEL_MAX) * 100.0) / 100.0);
}

float levelOfPower(double power) noexcept
{
    const double rounded = std::round(10.0 * std::log10(power + 1e-20) * 100.0) / 100.0;
    if (!(rounded >= LEVEL_MIN)) // also a negative or not-a-number power
        return static_cast<float>(LEVEL_MIN);
    return static_cast<float>(std::min(rounded, LEVEL_MAX));
}

} // namespace denoise::profile
