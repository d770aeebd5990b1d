/*
 * Gives a test its own X display, sound server and temporary home, and looks at them through
 * command-line tools. Everything meets in env: the constructor fills it step by step, each
 * variable before the process that needs it, and every command and program is then started with
 * it. The lookups parse the tools' text and mostly poll through waitUntil. A start that fails
 * leaves its reason in failure, and no server is tried without a display.
 */
#include "Session.h"

#include <csignal>
#include <thread>
#include <unistd.h>

namespace varnstandalone
{

// done() is asked before the clock is looked at, so a timeout of 0 still gives one look. A slow
// done() can make the wait longer than timeoutMs.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

Session::Session()
{
    home = juce::File::getSpecialLocation(juce::File::tempDirectory)
               .getNonexistentChildFile("varn-standalone-home", "", false);
    home.getChildFile(".config").createDirectory();
    env.set("HOME", home.getFullPathName());
    // The program's JACK client must find this session's server and never start one itself.
    env.set("JACK_NO_START_SERVER", "1");
    // The process id and a random number keep sessions running at the same time apart. startJack
    // gives the server this same name, also after a stop.
    env.set("JACK_DEFAULT_SERVER", "varn-test-" + juce::String((int) ::getpid()) + "-"
                                       + juce::String(juce::Random::getSystemRandom().nextInt(1000000)));

    if (startDisplay())
        startJack();
}

Session::~Session()
{
    // The home goes last, because both servers have their log files in it.
    stopJack();
    display = nullptr;
    home.deleteRecursively();
}

// Tries twenty numbers, the first derived from the process id: 12345 % 300 is 45, so :245 to :264.
// DISPLAY stays set only on success.
bool Session::startDisplay()
{
    // A display number of our own: Xvfb refuses one that is taken, and the next is tried.
    const int first = 200 + (int) (::getpid() % 300);
    for (int number = first; number < first + 20; ++number)
    {
        const juce::String name = ":" + juce::String(number);
        display = std::make_unique<Process>(
            juce::StringArray { "Xvfb", name, "-screen", "0",
                                juce::String(SCREEN_WIDTH) + "x" + juce::String(SCREEN_HEIGHT) + "x24", "-nolisten", "tcp" },
            env, home.getChildFile("xvfb.log"));
        // Set before the wait, because xdpyinfo below finds the display through env.
        env.set("DISPLAY", name);
        // clang-format off
        const bool up = waitUntil([&] {
            // An Xvfb that has exited ends the wait at once, so the next number is tried without
            // losing 10 s. This makes up true for a dead server too, which is why running() is
            // asked again below.
            return ! display->running() || run({ "xdpyinfo" }, 3000).status == 0;
        }, 10000);
        // clang-format on
        if (up && display->running())
            return true;
    }
    failure = "no X display could be started (Xvfb)";
    env.remove("DISPLAY");
    display = nullptr;
    return false;
}

void Session::stopJack()
{
    // The server gets all the time it needs to close its clients and leave the shared registry.
    if (jack != nullptr)
    {
        jack->signal(SIGTERM);
        // Waited for here, because dropping the Process would kill a server still closing 5 s
        // after being asked to end.
        jack->waitForExit(30000);
    }
    jack = nullptr;
}

bool Session::startJack()
{
    jack = std::make_unique<Process>(
        juce::StringArray { "jackd", "-n", env["JACK_DEFAULT_SERVER"], "--no-realtime", "-d", "dummy",
                            "-r", juce::String(RATE), "-p", juce::String(PERIOD), "-C", "2", "-P", "2" },
        env, home.getChildFile("jackd.log"));
    if (waitForPort("system:capture_1", 15000))
        return true;
    failure = "the dummy JACK server did not start:\n" + home.getChildFile("jackd.log").loadFileAsString();
    return false;
}

std::unique_ptr<Process> Session::startApp(const juce::String& outputName)
{
    const auto program = juce::SystemStats::getEnvironmentVariable("VARN_STANDALONE", {});
    return std::make_unique<Process>(juce::StringArray { program }, env, home.getChildFile(outputName));
}

CommandResult Session::run(const juce::StringArray& command, int timeoutMs) const
{
    return runCommand(command, env, timeoutMs);
}

juce::String Session::findWindow(const juce::String& title, int timeoutMs, pid_t owner) const
{
    juce::StringArray command { "xdotool", "search", "--onlyvisible" };
    // Without --all, xdotool accepts a window that meets either condition, so another process's
    // window with this title would match.
    if (owner > 0)
        command.addArray({ "--all", "--pid", juce::String((int) owner) });
    command.addArray({ "--name", "^" + title + "$" });
    juce::String found;
    // clang-format off
    waitUntil([&] {
        const auto r = run(command);
        found = juce::StringArray::fromLines(r.output.trim())[0].trim();
        // The output can also hold error text, so only digits count as a window id; containsOnly
        // accepts an empty string, hence the last test.
        return r.status == 0 && found.containsOnly("0123456789") && found.isNotEmpty();
    }, timeoutMs);
    // clang-format on
    return found.containsOnly("0123456789") ? found : juce::String();
}

std::optional<WindowGeometry> Session::geometry(const juce::String& window) const
{
    const auto r = run({ "xdotool", "getwindowgeometry", "--shell", window });
    if (r.status != 0)
        return std::nullopt;
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines(r.output))
        values.set(line.upToFirstOccurrenceOf("=", false, false), line.fromFirstOccurrenceOf("=", false, false));
    return WindowGeometry { values["X"].getIntValue(), values["Y"].getIntValue(),
                            values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

std::optional<WindowGeometry> Session::faceArea(const juce::String& window) const
{
    // Lines of xwininfo's tree read "0x2000007 (has no name): ()  900x560+4+60  +353+251"; the
    // first direct child (two spaces deeper than the window itself) is taken when widest.
    const auto r = run({ "xwininfo", "-tree", "-id", window });
    if (r.status != 0)
        return std::nullopt;
    std::optional<WindowGeometry> widest;
    for (const auto& line : juce::StringArray::fromLines(r.output))
    {
        if (!line.startsWith("     0x"))
            continue;
        // In the example above, the text after the last bracket gives "900x560+4+60" and
        // "+353+251". Only the first is used: width 900, height 560, x 4 and y 60 inside the
        // parent; the second is the place on the screen.
        auto tokens = juce::StringArray::fromTokens(line.fromLastOccurrenceOf(")", false, false), true);
        tokens.removeEmptyStrings();
        const auto size = tokens[0];
        const auto at = size.fromFirstOccurrenceOf("+", true, false);
        const WindowGeometry g { at.substring(1).upToFirstOccurrenceOf("+", false, false).getIntValue(),
                                 at.fromLastOccurrenceOf("+", false, false).getIntValue(),
                                 size.upToFirstOccurrenceOf("x", false, false).getIntValue(),
                                 size.fromFirstOccurrenceOf("x", false, false).upToFirstOccurrenceOf("+", false, false).getIntValue() };
        if (g.width > 100 && (!widest || g.width > widest->width))
            widest = g;
    }
    return widest;
}

bool Session::waitForPort(const juce::String& port, int timeoutMs) const
{
    // clang-format off
    return waitUntil([&] {
        // Whole lines are compared, so a port of a second copy ("-01:in_1") is not taken for the
        // first's. A failing jack_lsp means not yet.
        const auto r = run({ "jack_lsp" }, 5000);
        return r.status == 0 && juce::StringArray::fromLines(r.output).contains(port);
    }, timeoutMs);
    // clang-format on
}

juce::File Session::settingsFile() const
{
    return home.getChildFile(".config").getChildFile(programName() + ".settings");
}

juce::String programName()
{
    return juce::SystemStats::getEnvironmentVariable("VARN_STANDALONE_NAME", "Ambrel Denoise Varn");
}

} // namespace varnstandalone
