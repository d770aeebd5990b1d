#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace varnapp
{
namespace
{
constexpr int HANDLED[] = { SIGTERM, SIGINT, SIGHUP };

// Written by the message thread before the handlers are installed and after they are removed;
// read by the signal handler.
std::atomic<int> signalPipe { -1 };
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe work here: one byte into the pipe the message loop watches.
void onSignal(int)
{
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : HANDLED)
        sigaction(sig, &action, nullptr);
}
} // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit) : onQuitRequested(std::move(onQuit))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = fds[0];
    writeEnd = fds[1];

    juce::LinuxEventLoop::registerFdCallback(readEnd, [this](int) { drain(); });
    signalPipe.store(writeEnd);
    setHandler(onSignal);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;
    setHandler(SIG_DFL);
    signalPipe.store(-1);
    juce::LinuxEventLoop::unregisterFdCallback(readEnd);
    ::close(readEnd);
    ::close(writeEnd);
}

void QuitSignals::drain()
{
    char bytes[16];
    bool requested = false;
    while (::read(readEnd, bytes, sizeof bytes) > 0)
        requested = true;
    if (requested && onQuitRequested)
        onQuitRequested();
}

} // namespace varnapp
