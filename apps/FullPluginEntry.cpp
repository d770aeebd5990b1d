#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/Edition.h"

#include <FullPageData.h>

// Both wrappers (VST3 and stand-alone) create each instance of the full edition through this
// function; it shows the full edition's own page.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto descriptor = denoise::describe(denoise::fullEdition());
    descriptor.webResources = { FullPageData::namedResourceList, FullPageData::namedResourceListSize,
                                &FullPageData::getNamedResource, &FullPageData::getNamedResourceOriginalFilename };
    return new qiro::ShellProcessor(std::move(descriptor));
}
