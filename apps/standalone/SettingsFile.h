#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace varnapp
{

// The stand-alone's settings file, handed to JUCE's reader only when its bytes may be
// (qiro::isReadableXml), and kept only when every value read from it may be as well: the
// wrapper reads the device set-up back as XML, and JUCE reads every value as XML when it saves.
// A file that fails is refused as a broken one is, the program starting from no settings; it
// is left as it is, the settings of this run being kept in memory only. Message thread.
std::unique_ptr<juce::PropertiesFile> openSettings(const juce::PropertiesFile::Options& options);

} // namespace varnapp
