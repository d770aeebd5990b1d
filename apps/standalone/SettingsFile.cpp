/*
 * Opens the settings through checks on the raw bytes, on JUCE's parse and on each parsed value.
 * readSettings returns null if any of them fails, and openSettings then falls back to a fresh
 * file, or to settings without a file.
 */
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

bool bytesReadable(const juce::File& file)
{
    juce::MemoryBlock bytes;
    return file.loadFileAsData(bytes)
           && qiro::isReadableXml(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

bool valuesReadable(juce::PropertiesFile& settings)
{
    // Parsing undoes the XML escapes, so a value can hold markup that the check of the raw bytes
    // saw only as escaped text.
    const auto& values = settings.getAllProperties().getAllValues();
    return std::all_of(values.begin(), values.end(), readable);
}

std::unique_ptr<juce::PropertiesFile> readSettings(const juce::File& file, const juce::PropertiesFile::Options& options)
{
    // A missing file is a normal first start, not a failure, so nothing gets set aside.
    if (!file.exists())
        return std::make_unique<juce::PropertiesFile>(file, options);
    if (!bytesReadable(file))
        return nullptr;
    auto settings = std::make_unique<juce::PropertiesFile>(file, options);
    if (settings->isValidFile() && valuesReadable(*settings))
        return settings;
    return nullptr;
}
} // namespace

OpenedSettings openSettings(const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    if (auto settings = readSettings(file, options))
        return { std::move(settings), {} };

    const auto bad = file.getSiblingFile(file.getFileName() + ".bad");
    if (file.moveFileTo(bad))
        return { std::make_unique<juce::PropertiesFile>(file, options), bad };
    // With no file behind it, this object can't overwrite the one that couldn't be moved.
    return { std::make_unique<juce::PropertiesFile>(juce::File(), options), {} };
}

} // namespace varnapp
