#include "SettingsFile.h"

#include "Shared/vst3/QiroFx/ReadableText.h"

#include <algorithm>

namespace varnapp
{

namespace
{
bool readable(const juce::String& text)
{
    return qiro::isReadableXml(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool fileReadable(const juce::File& file)
{
    if (!file.exists())
        return true;
    juce::MemoryBlock bytes;
    return file.loadFileAsData(bytes)
        && qiro::isReadableXml(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

bool valuesReadable(juce::PropertiesFile& settings)
{
    const auto& values = settings.getAllProperties().getAllValues();
    return std::all_of(values.begin(), values.end(), readable);
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettings(const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    if (fileReadable(file))
    {
        auto settings = std::make_unique<juce::PropertiesFile>(file, options);
        if (valuesReadable(*settings))
            return settings;
    }
    return std::make_unique<juce::PropertiesFile>(juce::File(), options);
}

} // namespace varnapp
