#include "StateFile.h"

namespace qiro::render
{

bool StateFile::read(const juce::File& file, juce::MemoryBlock& block, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read state '" + file.getFullPathName() + "': no such file";
        return false;
    }
    if (! file.loadFileAsData(block))
    {
        error = "cannot read state '" + file.getFullPathName() + "'";
        return false;
    }
    // The framework's binary XML wrapper; anything else the processor would quietly ignore,
    // which on the command line would hide a wrong file name.
    if (juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize()) == nullptr)
    {
        error = "'" + file.getFullPathName() + "' is not a saved plug-in state";
        return false;
    }
    return true;
}

void StateFile::restore(juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), (int) block.getSize());
}

bool StateFile::write(juce::AudioProcessor& processor, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    if (block.isEmpty())
    {
        error = "the processor gave no state to save";
        return false;
    }
    if (! file.replaceWithData(block.getData(), block.getSize()))
    {
        error = "cannot write state '" + file.getFullPathName() + "'";
        return false;
    }
    return true;
}

} // namespace qiro::render
