#pragma once

#include "ProfileLevels.h"

#include <juce_core/juce_core.h>

namespace denoise::profile
{

// The profile's text form, kept in the plug-in's saved state: one line of PROFN + 2 fields
// separated by single spaces, "qiroprof1", fs, then the levels from 0 Hz up. Every number is
// written in fixed point with exactly two decimals ("48000.00", "-87.25"). Message thread.

inline constexpr const char* TEXT_WORD = "qiroprof1";
inline constexpr int TEXT_FIELDS = PROFN + 2;

// db holds PROFN levels.
juce::String writeText(const float* db, double fs);

// Reads a saved text. A text that is not a profile text at all (not TEXT_FIELDS fields when
// split at every space, or a different first word), the empty text included, asks for the
// profile to be cleared. A profile text whose fs lies outside MIN_FS..MAX_FS or with a level
// not strictly within +-VALUE_LIMIT, with a number that overflows the framework's reader
// (qiro::overflowsNumberReader), or that is not UTF-8 (qiro::isStrictUtf8), is ignored. Otherwise the levels are taken clamped, not
// rounded. Numbers are read the way juce::String::getDoubleValue reads them.
Update readText(const juce::String& text);

// One field of the text, from start up to end (no terminating zero needed), read as
// juce::String::getDoubleValue reads it; not-a-number when it overflows that reader.
double readNumber(const char* start, const char* end);

} // namespace denoise::profile
