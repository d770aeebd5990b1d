#include "Shared/vst3/QiroShell/ShellProcessor.h"

// Both wrappers (VST3 and stand-alone) create each instance through this function.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qiro::ShellProcessor();
}
