#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace qiro
{

// The framework's binary XML block (its magic number, the text's length, the text on one line
// and a terminating zero) for a tree, byte for byte what the framework writes for the tree's
// XML, without building the XML elements first.
void writeStateBlock(const juce::ValueTree& state, juce::MemoryBlock& dest);

// The framework's binary XML block, read defensively: a length field larger than the data reads
// only the bytes present (up to a zero byte), and text that is not well-formed XML, or that JUCE's
// XML reader must not be given (qiro::isReadableXml), gives nothing.
std::unique_ptr<juce::XmlElement> parseStateBlock(const void* data, int size);

} // namespace qiro
