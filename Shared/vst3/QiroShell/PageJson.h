#pragma once

#include <juce_core/juce_core.h>

namespace qiro
{

// A page message's JSON text as a var, the same as JUCE's JSON reader makes of it, or void when
// it is not strict JSON or that reader would refuse it. Our own scanner checks the text before
// it is read (readScannedJson): the numbers are read by JUCE's number reader, which overflows on
// a run of 19 or more digits and on an exponent of 10 or more, and the reading recurses once per
// level of nesting.
juce::var parsePageJson(const juce::String& text);
// The same for a message as it arrives, as bytes. A refused message costs only its scan; no
// String is made for it.
juce::var parsePageJson(const char* utf8, size_t size);

// The scanner alone: strict JSON in strict UTF-8 (qiro::isStrictUtf8), nesting at most maxDepth,
// no number with 19 or more digits in a run of its mantissa or 10 or more in its exponent.
bool isSafeJson(const char* text, size_t size, int maxDepth = 64);

} // namespace qiro
