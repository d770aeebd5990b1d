#pragma once

#include "ProfileLevels.h"

#include <juce_core/juce_core.h>

namespace denoise::profile
{

// The "profile" messages between the engine and the page. Message thread.

// Reads an engine message of type "profile": {"clear": true} asks for a clear; otherwise "db"
// must be an array of exactly PROFN entries, each read as a number strictly within
// +-VALUE_LIMIT, and "fs" a number within MIN_FS..MAX_FS. The levels are clamped and rounded to
// 0.01 dB. Anything else, another type included, is ignored.
Update readMessage(const juce::var& msg);

// The messages the engine posts to the page, with their fields in this order:
// {"type": "profile", "empty": true} after a LEARN that heard too little to learn anything.
juce::var emptyPost();
// {"type": "profile", "empty": true, "short": true, "seconds": s, "need": 0.5}.
juce::var shortPost(double seconds);
// {"type": "profile", "fs": fs, "db": [PROFN levels], "seconds": s}, a profile fresh from LEARN.
juce::var learnedPost(const float* db, double fs, double seconds);
// {"type": "profile", "fs": fs, "db": [PROFN levels], "quiet": true}, a profile sent on request.
juce::var requestedPost(const float* db, double fs);
// {"type": "profile", "none": true}: asked for, but there is no profile.
juce::var nonePost();

} // namespace denoise::profile
