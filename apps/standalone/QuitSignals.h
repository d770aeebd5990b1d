#pragma once

#include <functional>

namespace varnapp
{

// Turns SIGTERM, SIGINT and SIGHUP (the desktop ending the session, Ctrl-C, a closed terminal)
// into one call on the message thread, so that the program quits through its normal path and
// keeps its settings instead of dying where it stands. One instance at a time; the previous
// handlers come back when it is destroyed.
class QuitSignals
{
public:
    explicit QuitSignals(std::function<void()> onQuitRequested);
    ~QuitSignals();

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void drain();

    std::function<void()> onQuitRequested;
    int readEnd = -1;
    int writeEnd = -1;
};

} // namespace varnapp
