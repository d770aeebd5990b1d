#pragma once

#include <vector>

namespace denoise::profile
{

// A noise profile is a sample rate and PROFN levels in dB, level i standing for
// i * fs / 4096 Hz, from 0 Hz to fs / 2.
inline constexpr int PROFN = 2049;
inline constexpr double MIN_FS = 8000.0;
inline constexpr double MAX_FS = 768000.0;
inline constexpr double LEVEL_MIN = -200.0;
inline constexpr double LEVEL_MAX = 60.0;
// Values from outside (text, messages) must lie strictly within +-VALUE_LIMIT before clamping.
inline constexpr double VALUE_LIMIT = 1e6;

// Not-a-number fails both checks.
bool fsAccepted(double fs) noexcept;
bool valueAccepted(double v) noexcept;

// Clamped to LEVEL_MIN..LEVEL_MAX.
float clampLevel(double v) noexcept;

// Clamped, then rounded to 0.01 dB with halves away from zero.
float roundLevel(double v) noexcept;

// The level of a power on the engine's scale, rounded to 0.01 dB and clamped.
float levelOfPower(double power) noexcept;

// What a profile text or a profile message asks for: clear the profile, take the profile it
// carries, or leave everything as it is.
struct Update
{
    enum class Kind
    {
        ignore,
        clear,
        take
    };

    Kind kind = Kind::ignore;
    double fs = 0.0;
    std::vector<float> db; // PROFN levels when kind is take, else empty
};

} // namespace denoise::profile
