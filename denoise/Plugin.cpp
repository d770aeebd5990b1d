/*
 * Describes the denoiser to the plug-in shell and builds its engine. The settings table is the
 * single source: describe() copies three of its specs for the host, and editionMap() takes the
 * defaults from it and ties those three to engine settings. createEngine() wraps the denoiser in
 * an adapter holding that map, and the descriptor carries it as a function pointer, so describing
 * the product builds no engine.
 */
#include "Plugin.h"

#include "Shared/vst3/QiroFx/VarnEngine.h"
#include "denoise/engine/DenoiseEngine.h"

#include <BinaryData.h>

namespace denoise
{

namespace
{
// A host parameter is a copy of an engine setting under the host's name for it.
qiro::ParamSpec hostParam(const std::vector<qiro::ParamSpec>& settings, int index, const juce::String& name)
{
    // Copied by value, so only the name changes and the rest of the spec stays as the table has
    // it.
    auto spec = settings[(size_t) index];
    spec.name = name;
    return spec;
}
} // namespace

std::vector<qiro::ParamSpec> engineSettings()
{
    std::vector<qiro::ParamSpec> specs;
    for (const auto& setting : SETTINGS)
        specs.push_back(qiro::specOf(setting));
    return specs;
}

qiro::SettingMap editionMap()
{
    qiro::SettingMap map;
    // Pushed in table order, so a setting's index is also its place in defaults.
    for (const auto& setting : SETTINGS)
        map.defaults.push_back(setting.def);

    // This edition tracks the noise adaptively at balanced quality.
    if (map.defaults.size() > MODE)
        map.defaults[MODE] = 1.0f;
    if (map.defaults.size() > QUALITY)
        map.defaults[QUALITY] = 1.0f;

    // The first numbers are positions in the params list of describe(); reorder both together, or
    // a host control would drive the wrong setting.
    map.add(0, REDUCTION).add(1, THRESHOLD).add(2, BYPASS);
    return map;
}

std::unique_ptr<qiro::Engine> createEngine()
{
    return std::make_unique<qiro::VarnEngine>(editionMap(), std::make_unique<denoise::Engine>());
}

} // namespace denoise

qiro::PluginDescriptor qiro::describe()
{
    const auto settings = denoise::engineSettings();

    PluginDescriptor d;
    d.designWidth = 900;
    d.designHeight = 560;
    d.params = { denoise::hostParam(settings, denoise::REDUCTION, "Reduction"),
                 denoise::hostParam(settings, denoise::THRESHOLD, "Sensitivity"),
                 denoise::hostParam(settings, denoise::BYPASS, "Bypass") };
    d.bypassId = "bypass";
    d.engineBypass = true;
    d.webResources = { BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                       &BinaryData::getNamedResource, &BinaryData::getNamedResourceOriginalFilename };
    d.createEngine = &denoise::createEngine;
    return d;
}
