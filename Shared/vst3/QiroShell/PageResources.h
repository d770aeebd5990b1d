#pragma once

#include "PluginDescriptor.h"
#include "Shared/vst3/QiroBridge/BridgeTypes.h"

#include <string>

namespace qiro
{

// The page's files straight from the embedded table, never from the file system. `path` is a
// request below the page's root: a slash, a file name, perhaps a query. Names compare exactly;
// the MIME type comes from the end of the requested name, whatever its case. Reads only the
// constant table, so any thread may call it.
bool serveResource(const WebResources& resources, const std::string& path, bridge::Resource& out);

std::string mimeTypeFor(const std::string& name);

} // namespace qiro
