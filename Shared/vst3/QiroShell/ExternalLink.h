#pragma once

#include <juce_core/juce_core.h>

namespace qiro
{

// Opens an http or https address in the user's default browser (xdg-open, found on PATH),
// without a shell: the address is one argument of the program. Anything else is refused.
// Returns at once; false when refused or when the opener could not be started.
bool openExternalLink(const juce::String& url);

// Whether openExternalLink would take this address.
bool isExternalLink(const juce::String& url);

} // namespace qiro
