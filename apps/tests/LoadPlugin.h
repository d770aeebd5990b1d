#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace varnhost
{

// A fresh instance for a test; a load that fails is a test failure saying why.
inline std::unique_ptr<HostedPlugin> loadOrFail()
{
    juce::String problem;
    auto plugin = HostedPlugin::load(problem);
    EXPECT_NE(plugin, nullptr) << problem;
    return plugin;
}

// True when the editor cases were asked for (VARN_HOST_EDITOR=1) and there is a window system.
bool editorRunRequested();

} // namespace varnhost
