/*
 * Adds the embedded page resources to the common descriptor, which describe() leaves without a
 * page of its own.
 */
#include "FullDescriptor.h"

#include "Edition.h"

#include <FullPageData.h>

namespace denoise
{

qiro::PluginDescriptor fullDescriptor()
{
    auto d = describe(fullEdition());
    d.webResources = { FullPageData::namedResourceList, FullPageData::namedResourceListSize,
                       &FullPageData::getNamedResource, &FullPageData::getNamedResourceOriginalFilename };
    return d;
}

} // namespace denoise
