#include "StateFile.h"

#include "VstPreset.h"

#include "Shared/vst3/QiroShell/StateBlock.h"

namespace qiro::render
{

bool StateFile::read(const juce::File& file, juce::MemoryBlock& block, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "cannot read state '" + file.getFullPathName() + "': no such file";
        return false;
    }
    if (!file.loadFileAsData(block))
    {
        error = "cannot read state '" + file.getFullPathName() + "'";
        return false;
    }
    if (VstPreset::looksLikePreset(block))
    {
        juce::MemoryBlock state;
        if (!VstPreset::componentState(block, state, error))
        {
            error = "'" + file.getFullPathName() + "' " + error;
            return false;
        }
        block = state;
    }
    // A state block the processor reads; anything else it would quietly ignore, which on the
    // command line would hide a wrong file name.
    if (qiro::parseStateBlock(block.getData(), (int) block.getSize()) == nullptr)
    {
        error = "'" + file.getFullPathName() + "' is not a saved plug-in state";
        return false;
    }
    return true;
}

juce::String StateFile::rootTag(const juce::MemoryBlock& block)
{
    const auto xml = qiro::parseStateBlock(block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->getTagName() : juce::String();
}

void StateFile::restore(juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), (int) block.getSize());
}

bool StateFile::write(juce::AudioProcessor& processor, const juce::File& file, const juce::File& target,
                      juce::String& error)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    if (block.isEmpty())
    {
        error = "the processor gave no state to save";
        return false;
    }

    juce::Result status = juce::Result::ok();
    {
        juce::FileOutputStream stream(file);
        if (stream.openedOk() && stream.setPosition(0) && stream.truncate().wasOk())
        {
            stream.write(block.getData(), block.getSize());
            stream.flush(); // also asks the system to put it on the disk
        }
        status = stream.getStatus();
    }
    // A short write (a full disk, a file size limit) does not always show as an error status.
    if (status.failed() || file.getSize() != (juce::int64) block.getSize())
    {
        error = "cannot write state '" + target.getFullPathName() + "': "
                + (status.failed() ? status.getErrorMessage() : juce::String("the disk is full"));
        return false;
    }
    return true;
}

} // namespace qiro::render
