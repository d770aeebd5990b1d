#pragma once

#include "Shared/vst3/QiroShell/PluginDescriptor.h"

// The edition a page host runs: each page host program links one definition (the product's own
// descriptor for qiro_page_host; another edition's for a page host of its own).
qiro::PluginDescriptor hostedDescriptor();
