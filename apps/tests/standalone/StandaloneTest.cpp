// The stand-alone program as a user meets it: under its own X display and a dummy JACK server,
// with a temporary home folder, so the user's own settings are never touched.

#include "Session.h"
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace varnstandalone
{
namespace
{
const juce::String TITLE = programName();
const juce::String CLIENT = programName();
constexpr int START_MS = 30000;
constexpr int QUIT_MS = 10000;

class Standalone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(juce::File(juce::SystemStats::getEnvironmentVariable("VARN_STANDALONE", {})).existsAsFile())
            << "set VARN_STANDALONE to the built program";
        ASSERT_TRUE(session.problem().isEmpty()) << session.problem();
    }

    // Starts the program and waits for its window and its JACK ports.
    std::unique_ptr<Process> start(juce::String& window)
    {
        auto app = session.startApp("app" + juce::String(++starts) + ".log");
        window = session.findWindow(TITLE, START_MS, app->id());
        EXPECT_TRUE(window.isNotEmpty()) << "no window titled \"" << TITLE << "\"\n"
                                         << app->output();
        EXPECT_TRUE(session.waitForPort(CLIENT + ":out_2", START_MS)) << "no JACK client\n"
                                                                      << app->output();
        return app;
    }

    // A start with the input open, as once the first start's notice has been answered.
    std::unique_ptr<Process> startUnmuted(juce::String& window)
    {
        SettingsFile unmuted;
        unmuted.set("shouldMuteInput", "0");
        writeSettings(unmuted);
        return start(window);
    }

    // A quit the way the desktop asks for one: the program must end by itself, successfully.
    void quitWith(Process& app, int sig)
    {
        app.signal(sig);
        const auto status = app.waitForExit(QUIT_MS);
        ASSERT_TRUE(status.has_value()) << "still running " << QUIT_MS << " ms after signal " << sig;
        EXPECT_EQ(*status, 0) << app.output();
    }

    // The window's geometry once it holds still: a window just mapped may still be taking its
    // size on a loaded machine.
    auto settledGeometry(const juce::String& window)
    {
        auto last = session.geometry(window);
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const auto now = session.geometry(window);
            if (now && last && now->width == last->width && now->height == last->height)
                return now;
            last = now;
        }
        return last;
    }

    void click(const juce::String& window, int x, int y)
    {
        session.run({ "xdotool", "mousemove", "--window", window, juce::String(x), juce::String(y) });
        session.run({ "xdotool", "click", "1" });
    }

    // Opens the window's Options menu and picks an entry by its place: 0 "Audio/MIDI Settings...",
    // 1 "Save current state...", 2 "Load a saved state...", 3 "Reset to default state". The
    // menu is the framework's: entries of 22 pixels, separators of 10, a border of 2. A busy
    // machine can make the menu miss a click, so it is tried again until happened() holds.
    bool chooseOption(const juce::String& window, int entry, const std::function<bool()>& happened)
    {
        const int centres[] = { 13, 45, 67, 99 };
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (session.findWindow("menu", 0).isEmpty())
                click(window, 30, 12);
            const auto menu = session.findWindow("menu", 10000);
            const auto m = menu.isEmpty() ? std::nullopt : session.geometry(menu);
            if (!m)
                continue;
            // The menu highlights what the pointer rests on and takes a click only there.
            const juce::String x(m->x + m->width / 2);
            for (const int dy : { -6, -3, 0 })
            {
                session.run({ "xdotool", "mousemove", x, juce::String(m->y + centres[entry] + dy) });
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
            session.run({ "xdotool", "mousedown", "1" });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            session.run({ "xdotool", "mouseup", "1" });
            if (waitUntil(happened, 8000))
                return true;
        }
        return false;
    }

    // The ports a JACK port is connected to.
    juce::StringArray connectionsOf(const juce::String& port) const
    {
        juce::StringArray connected;
        bool inPort = false;
        for (const auto& line : juce::StringArray::fromLines(session.run({ "jack_lsp", "-c" }).output))
        {
            if (!line.startsWithChar(' '))
                inPort = line == port;
            else if (inPort)
                connected.add(line.trim());
        }
        return connected;
    }

    SettingsFile settings() const { return SettingsFile::load(session.settingsFile()); }

    void writeSettings(const SettingsFile& s) { ASSERT_TRUE(s.save(session.settingsFile())); }

    Session session;
    int starts = 0;
};

// The last "N frames ... total roundtrip latency" figure jack_iodelay printed, or -1.
int lastRoundTrip(const juce::String& log)
{
    int frames = -1;
    for (const auto& line : juce::StringArray::fromLines(log))
        if (line.contains("total roundtrip latency"))
            frames = juce::roundToInt(line.trim().upToFirstOccurrenceOf(" ", false, false).getDoubleValue());
    return frames;
}

// Waits for jack_iodelay to settle on one figure, in what it printed after the first `from`
// characters: the same value in two readings a second apart.
int settledRoundTrip(Process& iodelay, int from)
{
    int previous = -2, current = -1;
    // clang-format off
    waitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        previous = current;
        current = lastRoundTrip(iodelay.output().substring(from));
        return current > 0 && current == previous;
    }, 20000);
    // clang-format on
    return current == previous ? current : -1;
}

// What the processor's latency is at the server's rate, as the renderer reports it for a file
// at that rate (the demo is at 48 kHz).
int processorLatencyAt48k(const juce::File& folder)
{
    folder.createDirectory();
    const auto renderer = juce::SystemStats::getEnvironmentVariable("VARN_RENDER", {});
    const auto r = runCommand({ renderer, "--demo", folder.getFullPathName() }, {}, 120000);
    const auto text = r.output.fromLastOccurrenceOf("latency ", false, false);
    return r.status == 0 && text.isNotEmpty() ? text.getIntValue() : -1;
}

// The fields of /proc/PID/stat after the command name (which is in parentheses): the state
// first, then the parent's id, ... user and system time at 11 and 12.
juce::StringArray statFields(pid_t pid)
{
    const auto stat = juce::File("/proc/" + juce::String((int) pid) + "/stat").loadFileAsString();
    return juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");
}

double cpuSecondsOf(pid_t pid)
{
    const auto fields = statFields(pid);
    if (fields.size() < 13)
        return 0.0;
    const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    return (double) ticks / (double) ::sysconf(_SC_CLK_TCK);
}

// The program and every process under it (the web view runs in a child of its own, which starts
// the web engine's processes in turn).
double cpuSecondsOfTree(pid_t root)
{
    std::map<int, int> parents;
    for (const auto& folder : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
        if (const auto pid = folder.getFileName().getIntValue(); pid > 0)
            parents[pid] = statFields((pid_t) pid)[1].getIntValue();

    double total = 0.0;
    for (const auto& entry : parents)
    {
        const int pid = entry.first;
        int p = pid;
        for (int depth = 0; depth < 8 && p > 1 && p != (int) root; ++depth)
            p = parents.count(p) ? parents[p] : 0;
        if (p == (int) root)
            total += cpuSecondsOf((pid_t) pid);
    }
    return total;
}

// The child the program's web view runs in (which starts the web engine's own processes), or 0.
pid_t webViewChild(pid_t app)
{
    for (const auto& folder : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        const auto pid = (pid_t) folder.getFileName().getIntValue();
        if (pid <= 0 || statFields(pid)[1].getIntValue() != (int) app)
            continue;
        // The arguments are separated by zero bytes, and /proc gives the file no size.
        std::ifstream command(folder.getChildFile("cmdline").getFullPathName().toStdString());
        const std::string arguments { std::istreambuf_iterator<char>(command), std::istreambuf_iterator<char>() };
        if (arguments.find("--juce-gtkwebkitfork-child") != std::string::npos)
            return pid;
    }
    return 0;
}
} // namespace

// Started with its input open, the program runs on the JACK server by itself, passes audio
// through the processor with exactly the processor's latency on top of the server's own
// loop, stays up, and quits cleanly when asked by signal.
TEST_F(Standalone, RunsOnJackPassesAudioWithTheProcessorsLatencyAndQuitsOnSigterm)
{
    juce::String window;
    auto app = startUnmuted(window);
    ASSERT_FALSE(window.isEmpty());

    const int latency = processorLatencyAt48k(session.folder().getChildFile("demo"));
    ASSERT_GT(latency, 0) << "the renderer did not report the processor's latency";

    Process iodelay({ "jack_iodelay" }, session.environment(), session.folder().getChildFile("iodelay.log"));
    ASSERT_TRUE(session.waitForPort("jack_delay:in", 10000));

    // The server's own loop first: the measuring client's output straight into its input.
    session.run({ "jack_connect", "jack_delay:out", "jack_delay:in" });
    const int loop = settledRoundTrip(iodelay, 0);
    ASSERT_GT(loop, 0) << iodelay.output();
    EXPECT_EQ(loop % Session::PERIOD, 0) << "the server's loop is whole periods";

    // Then through the program, away from the dummy driver's ports.
    const int printed = iodelay.output().length();
    session.run({ "jack_disconnect", "jack_delay:out", "jack_delay:in" });
    session.run({ "jack_disconnect", "system:capture_1", CLIENT + ":in_1" });
    session.run({ "jack_disconnect", CLIENT + ":out_1", "system:playback_1" });
    session.run({ "jack_connect", "jack_delay:out", CLIENT + ":in_1" });
    session.run({ "jack_connect", CLIENT + ":out_1", "jack_delay:in" });
    const int through = settledRoundTrip(iodelay, printed);
    std::cout << "round trip: server loop " << loop << " frames, through the program " << through
              << " frames, processor latency " << latency << " samples at " << Session::RATE << " Hz\n";
    RecordProperty("roundTripFrames", through);
    EXPECT_EQ(through, loop + latency) << iodelay.output();

    // Thirty seconds of running: still there, still a JACK client.
    for (int s = 0; s < 30; ++s)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(app->running()) << "ended after " << s << " s\n"
                                    << app->output();
    }
    EXPECT_TRUE(session.waitForPort(CLIENT + ":in_1", 1000));

    quitWith(*app, SIGTERM);
}

// The window shows the feedback notice while the input is muted (the first start), its
// "Settings..." button opens the device settings, and a quit by signal with that dialog open
// still writes every setting: the position, the mute, the processor's state.
TEST_F(Standalone, FirstStartMutesAndAQuitBySignalKeepsEverything)
{
    juce::String window;
    auto app = start(window);
    ASSERT_FALSE(window.isEmpty());
    const auto muted = settledGeometry(window);
    ASSERT_TRUE(muted.has_value());

    // The notice is a strip across the top of the content; its button sits at the right.
    click(window, muted->width - 40, 42);
    EXPECT_FALSE(session.findWindow("Audio/MIDI Settings", 10000).isEmpty())
        << "the notice's \"Settings...\" button opened no device settings";

    session.run({ "xdotool", "windowmove", window, "140", "90" });
    ASSERT_TRUE(waitUntil([&] { auto g = session.geometry(window); return g && g->x == 140; }, 5000));

    quitWith(*app, SIGTERM);
    const auto s = settings();
    ASSERT_TRUE(s.exists()) << "no settings file after the quit";
    EXPECT_EQ(s.value("windowX"), "140");
    EXPECT_EQ(s.value("windowY"), "90");
    EXPECT_EQ(s.value("shouldMuteInput"), "1");
    EXPECT_TRUE(s.parameter("reduction").has_value()) << "no processor state in the settings";

    // Unmuted, the same window is the notice's height smaller.
    auto unmuted = s;
    unmuted.set("shouldMuteInput", "0");
    writeSettings(unmuted);
    auto again = start(window);
    const auto plain = settledGeometry(window);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(muted->height - plain->height, 30) << "the feedback notice should show only while muted";
    quitWith(*again, SIGINT);
}

// Unmuting the input in the settings takes the notice away whole: the window is the notice's
// height smaller and the face (the web view's own window) moves up with it, to the window's
// bottom edge, with no strip left above it.
TEST_F(Standalone, UnmutingInTheSettingsGivesTheWholeWindowBackToTheFace)
{
    juce::String window;
    auto app = start(window);
    ASSERT_FALSE(window.isEmpty());
    const auto muted = settledGeometry(window);
    ASSERT_TRUE(muted.has_value());
    std::optional<WindowGeometry> face;
    ASSERT_TRUE(waitUntil([&] { return (face = session.faceArea(window)).has_value(); }, START_MS));
    const int frame = muted->height - face->y - face->height;

    click(window, muted->width - 40, 42);
    const auto dialog = session.findWindow("Audio/MIDI Settings", 10000);
    ASSERT_FALSE(dialog.isEmpty());
    // The dialog's "Mute audio input" toggle, the first row of the framework's settings.
    click(dialog, 190, 24);
    ASSERT_TRUE(waitUntil([&] { auto g = session.geometry(window); return g && g->height == muted->height - 30; }, 10000))
        << "the window did not lose the notice's height";
    // clang-format off
    EXPECT_TRUE(waitUntil([&] {
        face = session.faceArea(window);
        return face && face->y + face->height + frame == muted->height - 30;
    }, 5000)) << "the face is " << (face ? face->y : -1) << " px from the window's top, not moved up with the notice";
    // clang-format on
    EXPECT_EQ(face->y, muted->height - 30 - frame - face->height);
    quitWith(*app, SIGTERM);
    EXPECT_EQ(settings().value("shouldMuteInput"), "0");
}

// A changed parameter and the window position come back on the next start; changes reach the
// file within seconds even if the program is then killed outright; and a change made while it
// runs (here the Options menu's reset) survives a quit by signal.
TEST_F(Standalone, RestoresItsStateAndPositionAndKeepsChangesMadeWhileRunning)
{
    juce::String window;
    auto first = start(window);
    ASSERT_FALSE(window.isEmpty());
    quitWith(*first, SIGTERM);

    auto s = settings();
    const auto standard = s.parameter("reduction");
    ASSERT_TRUE(standard.has_value());
    ASSERT_TRUE(s.setParameter("reduction", 31.0));
    s.set("windowX", "210");
    s.set("windowY", "120");
    // A device set-up of the user's own: only the first input channel in use.
    s.set("audioSetup", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                        "audioInputDeviceName=\"system\" audioDeviceRate=\"48000.0\" "
                        "audioDeviceBufferSize=\"256\" audioDeviceInChans=\"1\" audioDeviceOutChans=\"11\"/>");
    writeSettings(s);

    // The stored state and position are taken up...
    auto second = start(window);
    ASSERT_FALSE(window.isEmpty());
    const auto placed = settledGeometry(window);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->x, 210);
    EXPECT_EQ(placed->y, 120);
    const juce::StringArray firstCapture("system:capture_1");
    EXPECT_TRUE(waitUntil([&] { return connectionsOf(CLIENT + ":in_1") == firstCapture; }, 5000));
    EXPECT_TRUE(connectionsOf(CLIENT + ":in_2").isEmpty()) << "the stored device set-up was not used";

    // ...and a move is in the file a few seconds later, without any quit.
    session.run({ "xdotool", "windowmove", window, "260", "150" });
    const auto movedAt = juce::Time::getMillisecondCounter();
    EXPECT_TRUE(waitUntil([&] { return settings().value("windowX") == "260"; }, 8000));
    const auto savedAfter = (int) (juce::Time::getMillisecondCounter() - movedAt);
    EXPECT_GE(savedAfter, 2500) << "the settings are written a few seconds after a change";
    second->signal(SIGKILL);
    second->waitForExit(QUIT_MS);
    EXPECT_EQ(settings().value("windowY"), "150");
    EXPECT_TRUE(settings().value("audioSetup").contains("audioDeviceInChans=\"1\""));
    EXPECT_EQ(settings().parameter("reduction"), std::optional<double>(31.0))
        << "the stored state was not restored into the processor";

    // A change while running: Options, then "Reset to default state" (the menu's last entry).
    auto third = start(window);
    ASSERT_FALSE(window.isEmpty());
    const auto at = settledGeometry(window);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->x, 260);
    // The reset reaches the settings file within seconds; the quit by signal must keep it.
    EXPECT_TRUE(chooseOption(window, 3, [&] { return settings().parameter("reduction") == standard; }))
        << "the reset made while running did not reach the settings";
    quitWith(*third, SIGTERM);
    EXPECT_EQ(settings().parameter("reduction"), standard) << "the reset made while running was lost";
}

// The Options menu's first three entries open their dialogs (the fourth, the reset, is tried
// above); a quit by signal while one is open still ends the program cleanly.
TEST_F(Standalone, OptionsMenuEntriesOpenTheirDialogs)
{
    const char* dialogs[] = { "Audio/MIDI Settings", "Save current state", "Load a saved state" };
    for (int entry = 0; entry < 3; ++entry)
    {
        SCOPED_TRACE(dialogs[entry]);
        juce::String window;
        auto app = start(window);
        ASSERT_FALSE(window.isEmpty());
        EXPECT_TRUE(chooseOption(window, entry, [&] { return session.findWindow(dialogs[entry], 0).isNotEmpty(); }))
            << "the entry opened no window titled \"" << dialogs[entry] << "\"";
        quitWith(*app, SIGTERM);
    }
}

// Several copies may run at once, each with its window and its own JACK client.
TEST_F(Standalone, TwoCopiesRunSideBySide)
{
    juce::String window;
    auto one = start(window);
    ASSERT_FALSE(window.isEmpty());
    auto two = session.startApp("second.log");
    EXPECT_TRUE(session.waitForPort(CLIENT + "-01:out_2", START_MS)) << two->output();
    const auto other = session.findWindow(TITLE, START_MS, two->id());
    EXPECT_FALSE(other.isEmpty()) << "the second copy has no window titled \"" << TITLE << "\"";
    // The second opens down and right of the first, not on top of it.
    if (other.isNotEmpty())
    {
        const auto a = settledGeometry(window);
        const auto b = settledGeometry(other);
        ASSERT_TRUE(a && b);
        EXPECT_GE(std::abs(a->x - b->x), 20) << a->x << " and " << b->x;
        EXPECT_GE(std::abs(a->y - b->y), 20) << a->y << " and " << b->y;
    }
    EXPECT_TRUE(one->running());
    quitWith(*two, SIGTERM);
    quitWith(*one, SIGTERM);
}

// A settings file that can't be read: JUCE's XML reader must not be given its bytes (an overlong
// "x" after "&#" at its end, after the document or inside it), or a value the wrapper reads as
// XML again (the device set-up), or the reader finds no settings in it (cut short, garbage). The
// program starts without it (not at the position it holds), keeps it byte for byte as
// "<name>.settings.bad" (each time the newest) before it writes settings of its own, and says
// so once, in a notice that its "OK" button puts away.
TEST_F(Standalone, KeepsASettingsFileItCannotReadAsBadAndStartsAfresh)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                             "  <VALUE name=\"windowX\" val=\"210\"/>\n  <VALUE name=\"windowY\" val=\"120\"/>\n";
    const std::string files[] = {
        head + "</PROPERTIES>\n&#\xc1\x98",
        head + "  <VALUE name=\"note\">&#\xc1\x98",
        head + "  <VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP deviceType=&quot;&amp;#x4\"/>\n</PROPERTIES>\n",
        head + "  <VALUE name=\"shouldMuteInput\" va",
        head.substr(0, 20) + std::string("\x00\x01garbage\x7f", 11),
    };
    const auto file = session.settingsFile();
    const auto bad = file.getSiblingFile(file.getFileName() + ".bad");
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    bool dismissed = false;
    for (const auto& text : files)
    {
        SCOPED_TRACE(text.substr(juce::jmin(text.size(), head.size())));
        const juce::MemoryBlock written(text.data(), text.size());
        ASSERT_TRUE(file.replaceWithData(written.getData(), written.getSize()));
        juce::String window;
        auto app = start(window);
        ASSERT_FALSE(window.isEmpty());
        const auto placed = settledGeometry(window);
        ASSERT_TRUE(placed.has_value());
        EXPECT_FALSE(placed->x == 210 && placed->y == 120) << "the refused settings were used";
        if (!dismissed)
        {
            // The notice is the strip right under the title bar, its button at the right.
            click(window, placed->width - 40, 42);
            EXPECT_TRUE(waitUntil([&] { auto g = session.geometry(window); return g && g->height == placed->height - 30; }, 8000))
                << "no notice about the settings, or its button did not put it away";
            dismissed = true;
        }
        quitWith(*app, SIGTERM);
        juce::MemoryBlock kept;
        ASSERT_TRUE(bad.loadFileAsData(kept)) << "no " << bad.getFileName();
        EXPECT_TRUE(kept == written) << "the unreadable settings were not kept as they were";
        EXPECT_TRUE(settings().has("shouldMuteInput")) << "no settings of its own after the refused ones";
    }
}

// The JACK server going away under the running program: a notice above the face says so within
// a few seconds (the window, at the screen's bottom edge, grows upwards to stay on the screen),
// and when the server is back the program is its client again by itself, with the connections
// it had (here the second capture port into both inputs), and the notice goes. The settings
// keep the device set-up throughout.
TEST_F(Standalone, SaysWhenItsJackServerGoesAndReconnectsWithTheSameConnections)
{
    juce::String window;
    auto app = startUnmuted(window);
    ASSERT_FALSE(window.isEmpty());
    auto before = settledGeometry(window);
    ASSERT_TRUE(before.has_value());
    const int bottom = Session::SCREEN_HEIGHT - before->height;
    session.run({ "xdotool", "windowmove", window, juce::String(before->x), juce::String(bottom) });
    ASSERT_TRUE(waitUntil([&] { auto g = session.geometry(window); return g && g->y == bottom; }, 5000));

    session.run({ "jack_disconnect", "system:capture_1", CLIENT + ":in_1" });
    session.run({ "jack_connect", "system:capture_2", CLIENT + ":in_1" });
    const juce::StringArray second("system:capture_2");
    ASSERT_TRUE(waitUntil([&] { return connectionsOf(CLIENT + ":in_1") == second; }, 5000));
    // The program looks at its connections every 2 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    session.stopJack();
    std::optional<WindowGeometry> g;
    EXPECT_TRUE(waitUntil([&] { g = session.geometry(window); return g && g->height == before->height + 30; }, 8000))
        << "no notice of the lost device\n"
        << app->output();
    ASSERT_TRUE(g.has_value());
    EXPECT_LE(g->y + g->height, Session::SCREEN_HEIGHT) << "the notice pushed the window off the screen";
    ASSERT_TRUE(app->running()) << app->output();

    ASSERT_TRUE(session.startJack()) << session.problem();
    EXPECT_TRUE(session.waitForPort(CLIENT + ":out_2", 15000)) << "not reconnected\n"
                                                               << app->output();
    EXPECT_TRUE(waitUntil([&] { return connectionsOf(CLIENT + ":in_1") == second; }, 5000))
        << connectionsOf(CLIENT + ":in_1").joinIntoString(", ");
    EXPECT_EQ(connectionsOf(CLIENT + ":in_2"), second);
    EXPECT_EQ(connectionsOf(CLIENT + ":out_2"), juce::StringArray("system:playback_2"));
    EXPECT_TRUE(waitUntil([&] { g = session.geometry(window); return g && g->height == before->height; }, 5000))
        << "the notice stayed";

    quitWith(*app, SIGTERM);
    EXPECT_TRUE(settings().value("audioSetup").contains("deviceType=\"JACK\"")) << settings().value("audioSetup");
}

// A window given more room than the screen's (here the size of the face at 150 % where the
// window stands, then more than the whole screen) is placed inside the screen, the face at the
// size it got while that fits, and made smaller, at its own proportions, when it does not.
TEST_F(Standalone, KeepsItsWindowOnTheScreenWhateverSizeItIsGiven)
{
    juce::String window;
    auto app = start(window);
    ASSERT_FALSE(window.isEmpty());
    const auto at100 = settledGeometry(window);
    ASSERT_TRUE(at100.has_value());
    const auto face100 = session.faceArea(window);
    ASSERT_TRUE(face100.has_value());
    const int chromeWidth = at100->width - face100->width;
    const int chromeHeight = at100->height - face100->height;

    struct Case
    {
        int faceWidth, faceHeight;
        bool fits;
    };
    for (const auto c : { Case { 1350, 840, true }, Case { 2000, 1244, false } })
    {
        SCOPED_TRACE(c.faceWidth);
        session.run({ "xdotool", "windowsize", window, juce::String(c.faceWidth + chromeWidth),
                      juce::String(c.faceHeight + chromeHeight) });
        std::optional<WindowGeometry> g, face;
        // clang-format off
        EXPECT_TRUE(waitUntil([&] {
            g = session.geometry(window);
            face = session.faceArea(window);
            return g && face && g->width > at100->width && g->x >= 0 && g->y >= 0
                && g->x + g->width <= Session::SCREEN_WIDTH && g->y + g->height <= Session::SCREEN_HEIGHT;
        }, 5000)) << "the window is off the screen: " << (g ? g->x : -1) << ", " << (g ? g->y : -1)
                  << ", " << (g ? g->width : -1) << " x " << (g ? g->height : -1);
        // clang-format on
        ASSERT_TRUE(face.has_value());
        if (c.fits)
            EXPECT_EQ(face->width, c.faceWidth);
        else
            EXPECT_NEAR((double) face->width / face->height, 900.0 / 560.0, 0.01);
    }
    quitWith(*app, SIGTERM);
}

// Options, "Save current state...": the dialog offers a file named after the program, with the
// state file's extension, in the documents folder, so Return alone saves it there.
TEST_F(Standalone, SavesItsStateUnderADefaultNameWithItsExtension)
{
    const auto documents = session.folder().getChildFile("Documents");
    ASSERT_TRUE(documents.createDirectory().wasOk());
    const auto saved = documents.getChildFile(programName() + ".varnstate");
    juce::String window;
    auto app = start(window);
    ASSERT_FALSE(window.isEmpty());
    juce::String dialog;
    ASSERT_TRUE(chooseOption(window, 1, [&] { return (dialog = session.findWindow("Save current state", 0)).isNotEmpty(); }));
    // clang-format off
    EXPECT_TRUE(waitUntil([&] {
        session.run({ "xdotool", "key", "--window", dialog, "Return" });
        return saved.getSize() > 0;
    }, 10000)) << "nothing saved as " << saved.getFullPathName();
    // clang-format on
    quitWith(*app, SIGTERM);
    EXPECT_EQ(settings().value("lastStateFile"), saved.getFullPathName());
}

// A web view that no longer answers (here stopped outright; a machine under load can delay it
// past the program's patience) must not keep the program from quitting: it is ended and reaped.
TEST_F(Standalone, QuitsWhenItsWebViewNoLongerAnswers)
{
    juce::String window;
    auto app = start(window);
    ASSERT_FALSE(window.isEmpty());
    pid_t child = 0;
    ASSERT_TRUE(waitUntil([&] { return (child = webViewChild(app->id())) > 0; }, START_MS))
        << "no web view child under the program";
    ASSERT_EQ(::kill(child, SIGSTOP), 0);
    quitWith(*app, SIGTERM);
    EXPECT_FALSE(juce::File("/proc/" + juce::String((int) child)).exists()) << "the web view's child was left behind";
}

// With its window open and no audio coming in, the program costs little: measured over 10 s,
// the program with its web view's processes. Its device runs meanwhile (the JACK server calls it
// 187 times a second), so this is a little more than a window with no device: about 5 % here,
// of which the audio thread is 1.5 %; the bound leaves room for a loaded machine.
TEST_F(Standalone, IdleWithItsWindowOpenCostsLittleCpu)
{
    juce::String window;
    auto app = start(window);
    ASSERT_FALSE(window.isEmpty());
    std::this_thread::sleep_for(std::chrono::seconds(5));

    const auto before = cpuSecondsOfTree(app->id());
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const auto used = cpuSecondsOfTree(app->id()) - before;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    const auto percent = 100.0 * used / wall;
    std::cout << "idle CPU with the window open: " << percent << " % of a core over " << wall << " s\n";
    RecordProperty("idleCpuPercent", juce::String(percent, 2).toStdString());
    EXPECT_LT(percent, 8.0);
    quitWith(*app, SIGTERM);
}

} // namespace varnstandalone
