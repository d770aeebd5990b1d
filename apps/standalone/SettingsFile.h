#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace varnapp
{

struct OpenedSettings
{
    std::unique_ptr<juce::PropertiesFile> settings;
    // Where a settings file that could not be read was kept; none when the file was fine.
    juce::File keptAs;
};

// The stand-alone's settings file, handed to JUCE's reader only when its bytes may be
// (qiro::isReadableXml), and kept only when JUCE could read it and every value read from it may
// be read again: the wrapper reads the device set-up back as XML, and JUCE reads every value as
// XML when it saves. A file that fails is moved aside, whole, to "<name>.settings.bad" (the one
// such copy, the newest) before the program starts from no settings and writes its own; when it
// cannot be moved it is left as it is, and the settings of this run are kept in memory only.
// Message thread.
OpenedSettings openSettings(const juce::PropertiesFile::Options& options);

} // namespace varnapp
