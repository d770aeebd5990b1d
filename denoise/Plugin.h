#pragma once

#include "Shared/vst3/QiroFx/SettingMap.h"
#include "Shared/vst3/QiroShell/PluginDescriptor.h"
#include "denoise/engine/Settings.h"

#include <memory>
#include <vector>

namespace denoise
{

// The denoiser's full list of settings (its table, denoise/engine/Settings.h) as host
// parameter specs, in engine order.
std::vector<qiro::ParamSpec> engineSettings();

// This edition's map from the three host parameters to the ten settings.
qiro::SettingMap editionMap();

// The product's engine: the denoiser behind the adapter, with the edition's map.
std::unique_ptr<qiro::Engine> createEngine();

} // namespace denoise
