/*
 * Converts the settings table to host specs and offers shortcuts that bind the edition functions
 * to the Varn edition.
 */
#include "Plugin.h"

#include "Edition.h"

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
