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
// The names a state is stored under, each found in the framework's string pool once instead of
// at every use.
struct StateNames
{
    const juce::Identifier ui { "ui" }, eng { "eng" }, winScale { "winScale" };
    const juce::Identifier param { "PARAM" }, id { "id" }, value { "value" };
};

const StateNames& names()
{
    static const StateNames n;
    return n;
}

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
    if (overflowsNumberReader(tree.getProperty(names().winScale).toString()))
        return true;
    for (const auto& child : tree)
        if (parameters.getParameter(child.getProperty(names().id).toString()) != nullptr
            && overflowsNumberReader(child.getProperty(names().value).toString()))
            return true;
    return false;
}

// A block may name the scale twice, and the tree keeps both: a save would replace or drop the
// first and write the other, which the load did not read. The tree keeps the one it read.
void keepOneScale(juce::ValueTree& tree)
{
    int count = 0;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        count += tree.getPropertyName(i) == names().winScale ? 1 : 0;
    if (count < 2)
        return;
    const auto read = tree.getProperty(names().winScale);
    while (tree.hasProperty(names().winScale))
        tree.removeProperty(names().winScale, nullptr);
    tree.setProperty(names().winScale, read, nullptr);
}
} // namespace

void ShellProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    auto state = parameterTree.copyState();
    replaceText(state, names().ui, getUiText());

    // A scale carried over from an older state is not written unless the editor has one now.
    const double scale = winScale.load();
    if (scale > 0.0)
        state.setProperty(names().winScale, scale, nullptr);
    else
        state.removeProperty(names().winScale, nullptr);

    replaceText(state, names().eng, engine->stateText());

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

    setUiText(tree.getProperty(names().ui).toString());

    keepOneScale(tree);
    if (tree.hasProperty(names().winScale))
    {
        const double scale = tree.getProperty(names().winScale);
        winScale.store(std::isfinite(scale) ? scale : 0.0);
    }

    engine->restoreText(tree.getProperty(names().eng).toString());

    // The framework sets each parameter from every element carrying its id, the last one
    // winning, and from one without a value to its default. A value that reads as no number
    // ("nan", "inf") would become the parameter's value as it is, out of every range: it counts
    // as missing too.
    for (auto child : tree)
        if (auto* param = parameterTree.getParameter(child.getProperty(names().id).toString()))
            if (child.hasProperty(names().value) && !std::isfinite((double) child.getProperty(names().value)))
                child.setProperty(names().value, param->convertFrom0to1(param->getDefaultValue()), nullptr);

    // The framework leaves a parameter without a stored value where it was; a stored state
    // means the default for it.
    for (const auto& spec : descriptor.params)
    {
        auto* param = parameterTree.getParameter(spec.id);
        if (param == nullptr)
            continue;
        auto child = tree.getChildWithProperty(names().id, spec.id);
        if (!child.isValid())
        {
            child = juce::ValueTree(names().param);
            child.setProperty(names().id, spec.id, nullptr);
            tree.appendChild(child, nullptr);
        }
        if (!child.hasProperty(names().value))
            child.setProperty(names().value, param->convertFrom0to1(param->getDefaultValue()), nullptr);
    }

    parameterTree.replaceState(tree);
    ++stateSerial;
}

} // namespace qiro
