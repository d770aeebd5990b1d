#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <algorithm>

#if JUCE_LINUX
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}
#endif

namespace varnhost
{

// A host's message loop sleeps until something happens. runDispatchLoopUntil instead polls the
// empty queue every millisecond, which alone costs this process a few per cent of a core and
// would be counted against the editor; on Linux the loop here waits as a host's does, woken at
// the end by a timer (a periodic one would be counted against the editor too).
void runMessageLoop(int ms)
{
#if JUCE_LINUX
    struct Waker : juce::Timer
    {
        void timerCallback() override { startTimer(10); } // in case the two clocks disagree
    } waker;
    const auto end = juce::Time::currentTimeMillis() + ms;
    waker.startTimer(std::max(1, ms));
    while (juce::Time::currentTimeMillis() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
#else
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
#endif
}

} // namespace varnhost
