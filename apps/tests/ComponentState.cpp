/*
 * Unwraps and rewraps the plug-in's block inside the host's XML document, answering with an empty
 * block when that document cannot be parsed.
 */
#include "ComponentState.h"

namespace varnhost
{

juce::MemoryBlock componentState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
        if (auto* child = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(child->getAllSubText());
    return component;
}

juce::MemoryBlock withComponentState(const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    juce::MemoryBlock result;
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    if (xml == nullptr)
        return result;
    if (auto* child = xml->getChildByName("IComponent"))
    {
        // addTextElement appends, so the old text has to go first, or a reader would get both
        // encodings run together.
        child->deleteAllTextElements();
        child->addTextElement(component.toBase64Encoding());
    }
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

juce::String engineTextOf(const juce::MemoryBlock& hostState)
{
    // Two layers are parsed: the host's document, then the block inside it. A readable block
    // without "eng" gives an empty string, not "(no state)".
    const auto component = componentState(hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    return xml != nullptr ? xml->getStringAttribute("eng") : juce::String("(no state)");
}

} // namespace varnhost
