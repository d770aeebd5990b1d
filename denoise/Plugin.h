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

// The Varn edition's map from its three host parameters to the ten settings.
qiro::SettingMap editionMap();

// The Varn edition's engine: the denoiser behind the adapter, with that map.
std::unique_ptr<qiro::Engine> createEngine();

} // namespace denoise
