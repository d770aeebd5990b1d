#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace qiro
{

// Tells one watcher (the open window) when a parameter or the processor's display changes on the
// watcher's own thread. It listens to the processor from construction to destruction, so the
// processor's list of listeners never changes while a host's audio thread may be walking it
// (JUCE walks that list without its lock when a parameter moves).
class ParameterWatch : private juce::AudioProcessorListener
{
public:
    explicit ParameterWatch(juce::AudioProcessor& processor);
    ~ParameterWatch() override;

    // Called on the watcher's thread (the message thread); an empty function stops the watch.
    void watch(std::function<void()> onChange);

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override;
    void tellIfOnWatcherThread();

    juce::AudioProcessor& processor;
    // Written by watch() on the watcher's thread; read on any thread, which compares it only.
    std::atomic<juce::Thread::ThreadID> watcherThread { nullptr };
    std::function<void()> changed; // the watcher's thread only

    JUCE_DECLARE_NON_COPYABLE(ParameterWatch)
};

} // namespace qiro
