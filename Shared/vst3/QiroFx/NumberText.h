#pragma once

#include <juce_core/juce_core.h>

namespace qiro
{

// JUCE 7.0.5's number reader (juce::String::getDoubleValue, juce::JSON) adds up an exponent's
// digits in an int, which ten significant digits can overflow ("1e9999999999"). True when the
// number the reader would find at the start of text has an exponent of ten or more digits after
// its leading zeros; such a text is to be taken as no number. No number we read has any use for
// an exponent near that.
bool overflowsNumberReader(const juce::String& text);

} // namespace qiro
