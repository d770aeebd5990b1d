#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace denoise
{

// The page's LEARN and LISTEN switches. The message thread sets them; the audio thread reads
// them once per block.
class Switches
{
public:
    // Message thread: "learn" and "listen" take the value read as a bool; other names are ignored.
    void set(const juce::String& name, const juce::var& value);

    // Audio thread.
    bool learnRequested() const noexcept { return learnRequest.load(std::memory_order_acquire); }
    bool listenRequested() const noexcept { return listenRequest.load(std::memory_order_acquire); }

private:
    // Written (exchanged) by the message thread, read by the audio thread.
    std::atomic<bool> learnRequest { false };
    std::atomic<bool> listenRequest { false };
};

} // namespace denoise
