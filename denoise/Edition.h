#pragma once

#include "Shared/vst3/QiroFx/SettingMap.h"
#include "Shared/vst3/QiroShell/PluginDescriptor.h"
#include "denoise/engine/Settings.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace denoise
{

// What one product makes of the engine: which settings the host sees, under which names and in
// which order, and the value of every setting (held for those not shown, the default of those
// shown). Written as a table in denoise/editions/<id>.edition, which the build also reads to
// write the page's parameter list (denoise-edition.js).
struct Edition
{
    struct HostParameter
    {
        int setting = 0;   // position in the engine's settings
        juce::String name; // the host's name for it
    };

    juce::String id;   // "varn", "full"
    juce::String name; // the product's name
    int designWidth = 900;
    int designHeight = 560;
    juce::String stateType;            // the stored state's root tag: another product's is refused
    std::vector<HostParameter> params; // host order
    std::array<float, NUM_SETTINGS> values = defaultValues();
    std::vector<qiro::FactoryPreset> presets; // the host's programs; without any, one "Default"

    bool shows(int setting) const;
};

const Edition& varnEdition();
const Edition& fullEdition();
// Null for an id no edition has.
const Edition* findEdition(std::string_view id);
// Every edition, Varn first.
std::vector<const Edition*> editions();

// The edition's values first, then each host parameter copied into its setting.
qiro::SettingMap settingMap(const Edition& edition);
// The denoiser behind the adapter, with the edition's map.
std::unique_ptr<qiro::Engine> createEngine(const Edition& edition);
// The edition's host parameters (engine settings under the host's names, the edition's
// defaults), identity and engine factory. The page files are the deliverable's to add.
qiro::PluginDescriptor describe(const Edition& edition);

} // namespace denoise
