#pragma once

#include "Shared/vst3/QiroShell/PluginDescriptor.h"

#include <QiroTestPage.h>

namespace shelltest
{

// The tests' own page, compiled in as the product's page is.
inline qiro::WebResources testPage()
{
    return { qiro_test_page::namedResourceList, qiro_test_page::namedResourceListSize,
             &qiro_test_page::getNamedResource, &qiro_test_page::getNamedResourceOriginalFilename };
}

} // namespace shelltest
