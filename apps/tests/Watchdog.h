#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace varnhost
{

// Ends the whole process with a message when it runs longer than its allowance. A plug-in call
// that never returns cannot be interrupted from inside the process, and a hung host test must
// fail with a reason rather than sit until an outer timeout kills it silently.
class Watchdog
{
public:
    explicit Watchdog(int seconds);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch(int seconds);

    std::mutex lock;
    std::condition_variable wake;
    bool finished = false; // written by the owning thread at destruction, under lock
    std::thread thread;
};

} // namespace varnhost
