#pragma once

#include <juce_core/juce_core.h>

namespace varnhost
{

// The bundle under test: the --bundle argument when given, else the VARN_VST3_BUNDLE
// environment variable. A path inside a bundle (its shared object, say) stands for the
// enclosing ".vst3" folder, which is what JUCE's VST3 format expects on Linux.
void setBundleArgument(const juce::String& path);
juce::String requestedBundlePath();
juce::File bundleFolderFor(const juce::String& path);

} // namespace varnhost
