#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/FullDescriptor.h"

// Both wrappers (VST3 and stand-alone) create each instance of the full edition through this
// function; it shows the full edition's own page.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qiro::ShellProcessor(denoise::fullDescriptor());
}
