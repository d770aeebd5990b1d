// The factory programs: the descriptor's presets as the host lists and loads them.
#include "ShellProcessor.h"

#include <algorithm>

namespace qiro
{

namespace
{
float presetValue(const FactoryPreset& preset, const ParamSpec& spec)
{
    for (const auto& [id, value] : preset.values)
        if (id == spec.id)
            return value;
    return spec.def;
}
} // namespace

int ShellProcessor::getNumPrograms()
{
    return std::max(1, (int) descriptor.presets.size());
}

int ShellProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

// Each value goes through its parameter as a host edit would, so the host, the open window and
// the audio thread all hear of it.
void ShellProcessor::setCurrentProgram(int index)
{
    if (index < 0 || index >= (int) descriptor.presets.size())
        return;
    const auto& preset = descriptor.presets[(size_t) index];
    currentProgram = index;
    for (const auto& spec : descriptor.params)
    {
        auto* param = parameterTree.getParameter(spec.id);
        if (param == nullptr)
            continue;
        const float target = param->convertTo0to1(presetValue(preset, spec));
        if (target == param->getValue())
            continue;
        param->beginChangeGesture();
        param->setValueNotifyingHost(target);
        param->endChangeGesture();
    }
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

// Without presets the one program still has a name, so that hosts do not list a blank entry.
const juce::String ShellProcessor::getProgramName(int index)
{
    if (descriptor.presets.empty())
        return "Default";
    if (index < 0 || index >= (int) descriptor.presets.size())
        return {};
    return descriptor.presets[(size_t) index].name;
}

void ShellProcessor::changeProgramName(int, const juce::String&) {}

} // namespace qiro
