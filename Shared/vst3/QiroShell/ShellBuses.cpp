/*
 * Turns a descriptor's flags into the buses a plug-in starts with, and checks the layouts a host
 * proposes against the MIDI effect and instrument flags. Both functions test midiEffect before
 * instrument, so a descriptor with both set counts as a MIDI effect.
 */
#include "ShellBuses.h"
#include "ShellProcessor.h"

namespace qiro
{

namespace
{
bool monoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioProcessor::BusesProperties ShellProcessor::makeBuses(const PluginDescriptor& descriptor)
{
    BusesProperties buses;
    if (descriptor.midiEffect)
        return buses;
    if (descriptor.instrument)
        return buses.withOutput("Output", juce::AudioChannelSet::stereo(), true);

    buses = buses.withInput("Input", juce::AudioChannelSet::stereo(), true)
                .withOutput("Output", juce::AudioChannelSet::stereo(), true);
    // Added after the main input, so it becomes input bus 1, the index isLayoutSupported reads. It
    // starts disabled.
    if (descriptor.sideChain)
        buses = buses.withInput("Sidechain", juce::AudioChannelSet::stereo(), false);
    return buses;
}

bool isLayoutSupported(const PluginDescriptor& descriptor, const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (descriptor.midiEffect)
        return out.isDisabled() && in.isDisabled();
    if (descriptor.instrument)
        return monoOrStereo(out) && in.isDisabled();

    if (!monoOrStereo(out))
        return false;
    if (!(in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo())))
        return false;
    // A disabled side chain passes as well, so a host may leave it off.
    if (layouts.inputBuses.size() > 1)
    {
        const auto side = layouts.getChannelSet(true, 1);
        return side.isDisabled() || monoOrStereo(side);
    }
    return true;
}

} // namespace qiro
