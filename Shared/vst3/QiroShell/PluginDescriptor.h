#pragma once

#include "FactoryPreset.h"
#include "ParamSpec.h"
#include "Shared/vst3/QiroFx/Engine.h"

#include <functional>
#include <memory>
#include <vector>

namespace qiro
{

// The embedded page files, as JUCE's binary-data builder lays them out.
struct WebResources
{
    const char* const* names = nullptr;
    int count = 0;
    const char* (*getNamedResource)(const char* name, int& size) = nullptr;
    const char* (*getOriginalFilename)(const char* name) = nullptr;
};

// Everything product-specific the generic shell needs to know.
struct PluginDescriptor
{
    juce::String name; // the product's name, as the host shows it
    // The parameter tree's type, which is the stored state's root tag: a state whose root has
    // another tag (another product's) is not loaded.
    juce::String stateType { "QIROPLUGIN" };
    int designWidth = 900;
    int designHeight = 660;
    std::vector<ParamSpec> params; // host parameters, in host order
    juce::String bypassId { "bypass" };
    bool engineBypass = false; // the engine bypasses itself; the shell's crossfade rests
    bool sideChain = false;
    bool midiInput = false;
    bool instrument = false;
    bool midiEffect = false;
    WebResources webResources;
    // The host's programs, in order; none gives the one unnamed program of a product without
    // presets.
    std::vector<FactoryPreset> presets;
    std::function<std::unique_ptr<Engine>()> createEngine;
};

// Each product defines this once; the shell calls it during construction.
PluginDescriptor describe();

} // namespace qiro
