#include "BundleLocation.h"

#include <cstdlib>

namespace varnhost
{
namespace
{
juce::String& argumentPath()
{
    static juce::String path;
    return path;
}
} // namespace

void setBundleArgument(const juce::String& path)
{
    argumentPath() = path;
}

juce::String requestedBundlePath()
{
    if (argumentPath().isNotEmpty())
        return argumentPath();
    if (const char* env = std::getenv("VARN_VST3_BUNDLE"))
        return juce::String::fromUTF8(env);
    return {};
}

juce::File bundleFolderFor(const juce::String& path)
{
    if (path.trim().isEmpty())
        return {};

    // A bundle is never nested more than a few levels above its shared object.
    auto f = juce::File::getCurrentWorkingDirectory().getChildFile(path.trim());
    for (int depth = 0; depth < 4 && f != f.getParentDirectory(); ++depth)
    {
        if (f.hasFileExtension(".vst3"))
            return f;
        f = f.getParentDirectory();
    }
    return {};
}

} // namespace varnhost
