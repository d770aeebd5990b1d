#include "Shared/vst3/QiroShell/tests/browser/HostedDescriptor.h"
#include "denoise/FullDescriptor.h"

// The page host of the full edition: its processor, and its own page as the face.
qiro::PluginDescriptor hostedDescriptor()
{
    return denoise::fullDescriptor();
}
