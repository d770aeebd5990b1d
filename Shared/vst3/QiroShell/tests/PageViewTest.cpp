// The real web view on the tests' own page, run under a display of its own (xvfb-run, see
// CMakeLists.txt); without a display these skip. The page is asked things through its page text,
// as the stand-alone's test asks the face, and answers through the bridge.
#include "Shared/vst3/QiroShell/ShellEditor.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "Shared/vst3/QiroBridge/BridgeServer.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <sys/stat.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
// The message loop for a while, as the host's runs it.
void wait(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
}

// Under Xvfb without a window manager JUCE's window code provokes X errors (BadAtom) that
// Xlib's default handler turns into an exit of the whole program; a host carries on.
void ignoreXErrors()
{
    if (void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
    {
        using Handler = int (*)(void*, void*);
        using SetHandler = Handler (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
    }
}

qiro::PluginDescriptor probeDescriptor()
{
    auto d = qiro::describe();
    d.webResources = shelltest::testPage();
    return d;
}

// A scratch home, so that nothing of the machine's own is read or written, and a stand-in for
// the default browser that only notes what it was asked to open.
class PageViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!qiro::displayAvailable())
            GTEST_SKIP() << "run under a display (xvfb-run): see the qiro_page_view test";
        ignoreXErrors();
        home = juce::File::createTempFile("page-view");
        ASSERT_TRUE(home.createDirectory());
        const auto bin = home.getChildFile("bin");
        ASSERT_TRUE(bin.createDirectory());
        opened = home.getChildFile("opened");
        const auto opener = bin.getChildFile("xdg-open");
        ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\necho \"$@\" >> '" + opened.getFullPathName() + "'\n", false, false, "\n"));
        ASSERT_TRUE(opener.setExecutePermission(true));
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv("XDG_DATA_HOME", home.getChildFile("data").getFullPathName().toRawUTF8(), 1);
        setenv("XDG_CACHE_HOME", home.getChildFile("cache").getFullPathName().toRawUTF8(), 1);
        const auto path = bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
        setenv("PATH", path.toRawUTF8(), 1);
        // One server for the whole test, so that every window's page has the same origin.
        server = qiro::bridge::BridgeServer::shared();
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override
    {
        home.deleteRecursively();
    }

    std::unique_ptr<juce::AudioProcessorEditor> open(qiro::ShellProcessor& p)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditor());
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        return editor;
    }

    // Hands the page a question as a loaded state's page text and waits for its answer.
    static bool ask(qiro::ShellProcessor& p, const juce::String& question, const juce::String& answer, int timeoutMs)
    {
        qiro::ShellProcessor source(probeDescriptor);
        source.setUiText(question);
        juce::MemoryBlock block;
        source.getStateInformation(block);
        p.setStateInformation(block.getData(), (int) block.getSize());
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (p.getUiText() != answer && juce::Time::getMillisecondCounter() < end)
            wait(20);
        return p.getUiText() == answer;
    }

    juce::File home, opened;
    std::shared_ptr<qiro::bridge::BridgeServer> server;
};
} // namespace

TEST_F(PageViewTest, StaysOnItsPageAndSendsLinksToTheBrowser)
{
    qiro::ShellProcessor p(probeDescriptor);
    auto editor = open(p);
    ASSERT_TRUE(ask(p, "qiro-probe:1", "qiro-probe-ok:1", 30000)) << "the page did not start";

    // A clicked link, a link to a new window, location.assign to the web and to a file.
    ASSERT_TRUE(ask(p, "qiro-leave:1", "qiro-left:1", 10000)) << "the page did not try to leave";
    wait(1000);
    EXPECT_TRUE(ask(p, "qiro-probe:2", "qiro-probe-ok:2", 5000)) << "the page was taken away";

    const auto asked = juce::StringArray::fromLines(opened.loadFileAsString().trim());
    EXPECT_TRUE(asked.contains("http://example.invalid/clicked")) << asked.joinIntoString(", ");
    EXPECT_TRUE(asked.contains("http://example.invalid/assigned")) << asked.joinIntoString(", ");
    for (const auto& line : asked)
        EXPECT_TRUE(line.startsWith("http://example.invalid/")) << line;
    editor.reset();
    wait(300);
}

// The page's stored choices (its window size) outlive the window, from a folder only the user
// can read.
TEST_F(PageViewTest, KeepsThePageStorageFromOneWindowToTheNext)
{
    const auto token = juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    {
        qiro::ShellProcessor p(probeDescriptor);
        auto editor = open(p);
        ASSERT_TRUE(ask(p, "qiro-store:" + token, "qiro-stored:" + token, 30000)) << "the page did not start";
        wait(1500); // the web view writes its storage out a moment later
        editor.reset();
        wait(300);
    }
    qiro::ShellProcessor p(probeDescriptor);
    auto editor = open(p);
    EXPECT_TRUE(ask(p, "qiro-recall:1", "qiro-recalled:" + token, 30000)) << p.getUiText();
    editor.reset();
    wait(300);

    const auto folder = home.getChildFile("data/Qiro Audios/WebView");
    auto folders = folder.findChildFiles(juce::File::findDirectories, false);
    folders.add(folder);
    folders.add(folder.getParentDirectory());
    for (const auto& f : folders)
    {
        struct stat info = {};
        ASSERT_EQ(stat(f.getFullPathName().toRawUTF8(), &info), 0) << f.getFullPathName();
        EXPECT_EQ(info.st_mode & 077, 0u) << "others can open " << f.getFullPathName();
    }
    EXPECT_EQ(folders.size(), 3) << "one folder for this program";
}
