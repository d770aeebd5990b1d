#pragma once

#include "Shared/vst3/QiroFx/SettingInfo.h"

#include <array>
#include <cstddef>

namespace denoise
{

// Position of each setting in the engine's values.
// clang-format off
enum Setting : int
{
    REDUCTION = 0, THRESHOLD, SMOOTHING, RELEASE, TILT, MIX, OUT, MODE, QUALITY, BYPASS,
    NUM_SETTINGS
};

// The engine's settings, the one place their names, ranges and defaults are written: in
// position order (SETTINGS[REDUCTION] is reduction). The frame, the factory, the host
// parameters, the renderer and the tests all read them here.
inline constexpr std::array<qiro::SettingInfo, NUM_SETTINGS> SETTINGS { {
    //  id           name         kind                      min     max     def     unit  style
    { "reduction", "REDUCTION", qiro::ParamKind::Float, 0.0f, 40.0f, 12.0f, "dB", qiro::ParamStyle::Level, {} },
    { "threshold", "THRESHOLD", qiro::ParamKind::Float, -12.0f, 18.0f, 4.0f, "dB", qiro::ParamStyle::Level, {} },
    { "smoothing", "SMOOTHING", qiro::ParamKind::Float, 0.0f, 100.0f, 50.0f, "%", qiro::ParamStyle::Plain, {} },
    { "release", "RELEASE", qiro::ParamKind::Float, 0.0f, 500.0f, 120.0f, "ms", qiro::ParamStyle::Time, {} },
    { "tilt", "TILT", qiro::ParamKind::Float, -100.0f, 100.0f, 0.0f, "%", qiro::ParamStyle::Plain, {} },
    { "mix", "MIX", qiro::ParamKind::Float, 0.0f, 100.0f, 100.0f, "%", qiro::ParamStyle::Plain, {} },
    { "out", "OUTPUT", qiro::ParamKind::Float, -24.0f, 24.0f, 0.0f, "dB", qiro::ParamStyle::Level, {} },
    { "mode", "Noise", qiro::ParamKind::Choice, 0.0f, 1.0f, 0.0f, "", qiro::ParamStyle::Auto, { "Learned", "Adaptive" } },
    { "quality", "Quality", qiro::ParamKind::Choice, 0.0f, 2.0f, 1.0f, "", qiro::ParamStyle::Auto, { "Fast", "Balanced", "Fine" } },
    { "bypass", "Bypass", qiro::ParamKind::Bool, 0.0f, 1.0f, 0.0f, "", qiro::ParamStyle::Auto, {} },
} };
// clang-format on

// The engine's values with every setting at its default.
inline constexpr std::array<float, NUM_SETTINGS> defaultValues() noexcept
{
    std::array<float, NUM_SETTINGS> v {};
    for (int i = 0; i < NUM_SETTINGS; ++i)
        v[static_cast<std::size_t>(i)] = SETTINGS[static_cast<std::size_t>(i)].def;
    return v;
}

} // namespace denoise
