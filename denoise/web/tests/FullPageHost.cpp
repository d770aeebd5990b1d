#include "Shared/vst3/QiroShell/tests/browser/HostedDescriptor.h"
#include "denoise/Edition.h"

#include <FullPageData.h>

// The page host of the full edition: its processor, and its own page as the face.
qiro::PluginDescriptor hostedDescriptor()
{
    auto d = denoise::describe(denoise::fullEdition());
    d.webResources = { FullPageData::namedResourceList, FullPageData::namedResourceListSize,
                       &FullPageData::getNamedResource, &FullPageData::getNamedResourceOriginalFilename };
    return d;
}
