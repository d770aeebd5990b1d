#pragma once

#include "Shared/vst3/QiroFx/SettingMap.h"
#include "Shared/vst3/QiroShell/PluginDescriptor.h"

#include <memory>
#include <vector>

namespace denoise
{

// Index of each setting in the engine's full list of ten values.
enum Setting : int
{
    REDUCTION = 0, THRESHOLD, SMOOTHING, RELEASE, TILT, MIX, OUT, MODE, QUALITY, BYPASS,
    NUM_SETTINGS
};

// The denoiser's full list of settings, in engine order.
std::vector<qiro::ParamSpec> engineSettings();

// This edition's map from the three host parameters to the ten settings.
qiro::SettingMap editionMap();

// The product's engine: the denoiser behind the adapter, with the edition's map.
std::unique_ptr<qiro::Engine> createEngine();

} // namespace denoise
