#pragma once

#include <cstddef>

namespace qiro
{

// What text from outside (a saved state, a preset, a settings file, a profile, a page message)
// must be before JUCE 7.0.5's text, XML or JSON readers see it. Those readers decode whatever
// bytes they are given, and walk past the end of a text whose bytes are not UTF-8.

// Whether the bytes are UTF-8 as strictly defined: no overlong form, no surrogate, nothing above
// U+10FFFF, no sequence cut short. A zero byte is a character like any other here.
bool isStrictUtf8(const char* text, size_t size);

// Whether the bytes may be handed to JUCE's XML reader: strict UTF-8 without a zero byte, and
// nothing that reader mishandles: a processing instruction after the declaration, a hexadecimal
// character reference, a document type. What we write holds none of these.
bool isReadableXml(const char* text, size_t size);

} // namespace qiro
