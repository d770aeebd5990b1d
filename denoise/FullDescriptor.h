#pragma once

#include "Shared/vst3/QiroShell/PluginDescriptor.h"

namespace denoise
{

// The full edition's descriptor with its own page: what its plug-in and its page host show.
qiro::PluginDescriptor fullDescriptor();

} // namespace denoise
