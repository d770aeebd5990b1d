#pragma once

#include "Shared/vst3/QiroShell/FactoryPreset.h"
#include "denoise/engine/Settings.h"

#include <array>
#include <vector>

namespace denoise
{

// A factory preset of the full edition: its name and a value for every engine setting, in
// engine order (bench/SnrTable.cpp measures each on the material it is made for).
struct FullPreset
{
    const char* name;
    std::array<float, NUM_SETTINGS> values;
};

// The full edition's programs, in the order the host lists them; the first is its defaults.
const std::array<FullPreset, 5>& fullPresets();

// The same programs as the shell takes them: values by setting id.
std::vector<qiro::FactoryPreset> factoryPresets();

} // namespace denoise
