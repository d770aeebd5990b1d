#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnhost
{

// What a busy session does to a plug-in window: a host's audio thread processes noise and
// automates every parameter while the message thread opens and closes the window `cycles`
// times, turning the parameters and loading a saved state between. Returns how many blocks the
// audio thread processed; a block that was not finite, or a window that did not open, fails the
// calling test. The processor must be prepared for 48 kHz and blocks of 512.
int openAndCloseWhileAutomated(juce::AudioProcessor& processor, int cycles);

// The cycles a stress test runs: QIRO_STRESS_CYCLES, or 100.
int stressCycles();

} // namespace varnhost
