#include "Plugin.h"

#include "Edition.h"

#include <BinaryData.h>

namespace denoise
{

std::vector<qiro::ParamSpec> engineSettings()
{
    std::vector<qiro::ParamSpec> specs;
    for (const auto& setting : SETTINGS)
        specs.push_back(qiro::specOf(setting));
    return specs;
}

qiro::SettingMap editionMap()
{
    return settingMap(varnEdition());
}

std::unique_ptr<qiro::Engine> createEngine()
{
    return createEngine(varnEdition());
}

} // namespace denoise

qiro::PluginDescriptor qiro::describe()
{
    auto d = denoise::describe(denoise::varnEdition());
    d.webResources = { BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                       &BinaryData::getNamedResource, &BinaryData::getNamedResourceOriginalFilename };
    return d;
}
