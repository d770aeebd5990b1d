/*
 * Stores each switch in its own atomic flag, so setting one by name leaves the other as it was.
 */
#include "Switches.h"

namespace denoise
{

void Switches::set(const juce::String& name, const juce::var& value)
{
    if (name == "learn")
        learnRequest.exchange(static_cast<bool>(value), std::memory_order_acq_rel);
    else if (name == "listen")
        listenRequest.exchange(static_cast<bool>(value), std::memory_order_acq_rel);
}

} // namespace denoise
