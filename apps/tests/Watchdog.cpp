/*
 * Waits on a second thread for the destructor's signal or the time limit, and at the limit ends
 * the process with exit code 3.
 */
#include "Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace varnhost
{

Watchdog::Watchdog(int seconds)
    : thread([this, seconds] { watch(seconds); })
{
}

Watchdog::~Watchdog()
{
    {
        // Under the lock the flag cannot change between the waiter's check and its sleep, which
        // would lose the wake-up.
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    wake.notify_all();
    thread.join();
}

void Watchdog::watch(int seconds)
{
    std::unique_lock<std::mutex> guard(lock);
    if (wake.wait_for(guard, std::chrono::seconds(seconds), [this] { return finished; }))
        return;

    std::fprintf(stderr,
                 "\nvarn_vst3_host: still running after %d s; a call into the plug-in did not "
                 "return. Giving up.\n",
                 seconds);
    std::fflush(stderr);
    // Skips destructors and exit handlers, which could block on the stuck call themselves.
    std::_Exit(3);
}

} // namespace varnhost
