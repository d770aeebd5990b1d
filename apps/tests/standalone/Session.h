#pragma once

#include "Process.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace varnstandalone
{

// The name of the program under test (its window title, JACK client and settings file):
// VARN_STANDALONE_NAME, or Varn's when unset.
juce::String programName();

struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Everything one stand-alone run needs and nothing of the user's: an X display of its own
// (Xvfb, SCREEN_WIDTH x SCREEN_HEIGHT), a JACK server of its own (dummy driver, real-time paced, a unique name), and a
// temporary home folder for the settings file. All of it goes when the session does.
class Session
{
public:
    static constexpr int RATE = 48000;
    static constexpr int PERIOD = 256;
    static constexpr int SCREEN_WIDTH = 1600;
    static constexpr int SCREEN_HEIGHT = 1000;

    Session();
    ~Session();

    // Why the display or the server could not be started; empty when both run.
    const juce::String& problem() const { return failure; }

    // The stand-alone program as a user starts it, in this session.
    std::unique_ptr<Process> startApp(const juce::String& outputName = "app.log");

    // Runs a command (xdotool, jack_connect, ...) against this session's display and server.
    CommandResult run(const juce::StringArray& command, int timeoutMs = 10000) const;

    // The first visible window whose title is exactly title, waiting at most timeoutMs; with a
    // process id, only that process's windows (the face's web view, a window of another process
    // under the program's own, may carry the same title).
    juce::String findWindow(const juce::String& title, int timeoutMs, pid_t owner = 0) const;
    std::optional<WindowGeometry> geometry(const juce::String& window) const;
    // Where the face's web view (the window's widest embedded child window) sits inside window.
    std::optional<WindowGeometry> faceArea(const juce::String& window) const;

    // The JACK server goes away as a server that is stopped does, and comes back under the same
    // name; true once it is up again.
    void stopJack();
    bool startJack();

    // True once the JACK server lists the port, waiting at most timeoutMs.
    bool waitForPort(const juce::String& port, int timeoutMs) const;

    juce::File settingsFile() const;
    juce::File folder() const { return home; }
    const juce::StringPairArray& environment() const { return env; }

private:
    bool startDisplay();

    juce::File home;
    juce::StringPairArray env;
    std::unique_ptr<Process> display;
    std::unique_ptr<Process> jack;
    juce::String failure;
};

// Sleeps in small steps until done() holds or timeoutMs has passed; the last answer of done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace varnstandalone
