#pragma once

#include <string>

namespace varnlv2
{

// The text form the plug-in framework gives a binary state block in LV2 state: the byte count,
// a dot, then six bits per character, least significant bits first, from its own alphabet.
std::string stateTextOf(const std::string& block);

// The block back from that text; false when the text is not of that form.
bool blockOfStateText(const std::string& text, std::string& block);

} // namespace varnlv2
