#pragma once

#include <juce_core/juce_core.h>

namespace qiro
{

// The value JUCE's JSON reader (juce::JSON::parse) makes of a text that isSafeJson passed and
// that is valid UTF-8: the same types, values and order of names, read straight from the bytes.
// What that reader refuses of such a text reads as void too: a value other than an object or an
// array at the top, an empty name, a "\u0000" escape. The reader itself keeps a stream per
// string, makes the whole text a String first and throws for what it refuses; every message
// from the page goes through here. size counts bytes; no terminating zero is needed.
juce::var readScannedJson(const char* text, size_t size);

} // namespace qiro
