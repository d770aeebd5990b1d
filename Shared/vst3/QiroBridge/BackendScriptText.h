#pragma once

#include <string_view>

namespace qiro::bridge
{

// The text of Shared/web/qiro-bridge.js, compiled in at build time.
extern const std::string_view backendScriptText;

} // namespace qiro::bridge
