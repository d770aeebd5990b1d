#pragma once

// Watches one thread for what the audio path must never do: allocate or free memory, or take a
// lock that can make it wait. Linking AudioThreadWatch.cpp replaces the global operator new and
// delete (every form) and, outside the sanitizer builds (whose runtimes own these symbols), the
// malloc family and the blocking pthread lock calls of the whole program; each counts when the
// calling thread is being watched and then does what the library would do.
namespace rt
{

struct Tally
{
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

// Starts counting on the calling thread, from zero.
void startWatching() noexcept;
// Stops counting on the calling thread and returns what it saw.
Tally stopWatching() noexcept;

// Whether malloc and friends and pthread_mutex_lock are counted in this build (not under the
// sanitizers); operator new and delete always are.
bool watchesLibc() noexcept;

} // namespace rt
