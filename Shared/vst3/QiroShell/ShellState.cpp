// The stored state: the parameter tree as binary XML with the page text, the editor's scale
// and the engine's text on its root.
#include "ShellProcessor.h"
#include "StateBlock.h"

#include "Shared/vst3/QiroFx/NumberText.h"

#include <cmath>

namespace qiro
{

namespace
{
// A tree skips setting a value equal to the one it holds, and finds that out by comparing the two
// texts to their ends; a long text that the last load left would be read through on every save.
// Clearing the value first keeps the property's place and makes both sets trivially different.
void replaceText(juce::ValueTree& tree, const juce::Identifier& name, const juce::String& text)
{
    tree.setProperty(name, juce::var(), nullptr);
    tree.setProperty(name, text, nullptr);
}

// The texts a load reads as numbers: the scale, and the value of every element the parameter
// tree takes for a parameter's.
bool holdsUnreadableNumber(const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    if (overflowsNumberReader(tree.getProperty("winScale").toString()))
        return true;
    for (const auto& child : tree)
        if (parameters.getParameter(child.getProperty("id").toString()) != nullptr
            && overflowsNumberReader(child.getProperty("value").toString()))
            return true;
    return false;
}
} // namespace

void ShellProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    auto state = parameterTree.copyState();
    replaceText(state, "ui", getUiText());

    // A scale carried over from an older state is not written unless the editor has one now.
    const double scale = winScale.load();
    if (scale > 0.0)
        state.setProperty("winScale", scale, nullptr);
    else
        state.removeProperty("winScale", nullptr);

    replaceText(state, "eng", engine->stateText());

    writeStateBlock(state, dest);
}

void ShellProcessor::setStateInformation(const void* data, int size)
{
    const auto xml = parseStateBlock(data, size);
    if (xml == nullptr || !xml->hasTagName(parameterTree.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid() || holdsUnreadableNumber(tree, parameterTree))
        return;

    setUiText(tree.getProperty("ui").toString());

    if (tree.hasProperty("winScale"))
    {
        const double scale = tree.getProperty("winScale");
        winScale.store(std::isfinite(scale) ? scale : 0.0);
    }

    engine->restoreText(tree.getProperty("eng").toString());

    // The framework leaves a parameter without a stored value where it was; a stored state
    // means the default for it.
    for (const auto& spec : descriptor.params)
    {
        auto* param = parameterTree.getParameter(spec.id);
        if (param == nullptr)
            continue;
        auto child = tree.getChildWithProperty("id", spec.id);
        if (!child.isValid())
        {
            child = juce::ValueTree("PARAM");
            child.setProperty("id", spec.id, nullptr);
            tree.appendChild(child, nullptr);
        }
        if (!child.hasProperty("value"))
            child.setProperty("value", param->convertFrom0to1(param->getDefaultValue()), nullptr);
    }

    parameterTree.replaceState(tree);
    ++stateSerial;
}

} // namespace qiro
