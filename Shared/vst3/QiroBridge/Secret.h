#pragma once

#include <string>
#include <string_view>

namespace qiro::bridge
{

// 128 bits from the system's random source as 32 lower-case hex digits; empty when the source
// cannot be read (the caller then serves nothing).
std::string makeSecret();

// Equality whose time does not depend on where the texts first differ.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace qiro::bridge
