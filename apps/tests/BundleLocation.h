#pragma once

#include <juce_core/juce_core.h>

namespace varnhost
{

// The bundle under test: the --bundle argument when given, else the VARN_VST3_BUNDLE
// environment variable. A path inside a bundle (its shared object, say) stands for the
// enclosing ".vst3" folder.
void setBundleArgument(const juce::String& path);
juce::String requestedBundlePath();
juce::File bundleFolderFor(const juce::String& path);
// What JUCE's VST3 format is given to scan: the bundle folder, except on Windows, where this
// JUCE takes only the module file inside it.
juce::String scanPathFor(const juce::File& bundle);

} // namespace varnhost
