#pragma once

#include <juce_core/juce_core.h>

namespace qiro::render
{

// The process's standard output as a byte stream, where OUT is "-". It can go back to patch a
// header only when it is a regular file opened for writing anywhere (`> out.wav`); a pipe, a
// device or a file opened for appending goes forward only.
class StandardOutputStream : public juce::OutputStream
{
public:
    StandardOutputStream();

    static bool isTerminal();
    bool isSeekable() const noexcept { return seekable; }

    void flush() override;
    bool setPosition(juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write(const void* data, size_t numBytes) override;

private:
    bool seekable = false;
    juce::int64 position = 0;
};

} // namespace qiro::render
