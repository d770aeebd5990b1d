#include "Edition.h"

#include <BinaryData.h>

// In a file of its own, so that only what makes the Varn edition's default processor links its
// page: the full edition's plug-in, which shares this library, carries its own page alone.
qiro::PluginDescriptor qiro::describe()
{
    auto d = denoise::describe(denoise::varnEdition());
    d.webResources = { BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                       &BinaryData::getNamedResource, &BinaryData::getNamedResourceOriginalFilename };
    return d;
}
