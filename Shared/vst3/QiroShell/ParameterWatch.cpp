#include "ParameterWatch.h"

namespace qiro
{

ParameterWatch::ParameterWatch(juce::AudioProcessor& p) : processor(p)
{
    processor.addListener(this);
}

ParameterWatch::~ParameterWatch()
{
    processor.removeListener(this);
}

void ParameterWatch::watch(std::function<void()> onChange)
{
    changed = std::move(onChange);
    watcherThread.store(changed ? juce::Thread::getCurrentThreadId() : nullptr);
}

// Also called on the audio thread, where it must neither lock nor wait: only the thread's id is
// compared there.
void ParameterWatch::tellIfOnWatcherThread()
{
    const auto watcher = watcherThread.load();
    if (watcher != nullptr && juce::Thread::getCurrentThreadId() == watcher && changed)
        changed();
}

void ParameterWatch::audioProcessorParameterChanged(juce::AudioProcessor*, int, float)
{
    tellIfOnWatcherThread();
}

void ParameterWatch::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&)
{
    tellIfOnWatcherThread();
}

} // namespace qiro
