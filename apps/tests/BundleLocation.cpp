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
        // On Windows the module inside the bundle has the extension too.
        if (f.hasFileExtension(".vst3") && f.isDirectory())
            return f;
        f = f.getParentDirectory();
    }
    return {};
}

juce::String scanPathFor(const juce::File& bundle)
{
#if JUCE_WINDOWS
    return bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName()).getFullPathName();
#else
    return bundle.getFullPathName();
#endif
}

} // namespace varnhost
