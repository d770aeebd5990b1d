#pragma once

#include <juce_core/juce_core.h>

namespace qiro::render
{

// The process's standard input, where IN is "-": read as bytes on every system.
struct StandardInput
{
    static bool isTerminal();

    // Copies everything up to the end of the input into `file`, so that it can be read like any
    // other input (a WAV's length, a noise stretch read twice). False, with a one-line reason in
    // error, when the input could not be read or the copy not written whole.
    static bool copyTo(const juce::File& file, juce::String& error);
};

} // namespace qiro::render
