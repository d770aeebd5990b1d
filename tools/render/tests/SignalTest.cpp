// The program stopped by Ctrl-C, a closed terminal or a request to end: it removes its unfinished
// file, leaves the output as it was and exits with 1.

#include "CommandTest.h"

#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace qiro::render
{
namespace
{

using test::CommandTest;

struct SignalCase
{
    const char* name;
    int signal;
};

class Stopped : public CommandTest, public testing::WithParamInterface<SignalCase>
{
protected:
    bool temporaryFileExists() const
    {
        for (const auto& name : filesInDir())
            if (name != "in.wav" && name != "out.wav")
                return true;
        return false;
    }
};

TEST_P(Stopped, RemovesItsTemporaryFileAndKeepsTheOutput)
{
    // Two minutes at 8 kHz in one-sample blocks: seconds of work, stopped long before its end.
    writeInput("in.wav", { 8000.0, 1, 16, false }, 8000 * 120);
    ASSERT_TRUE(dir.getChildFile("out.wav").replaceWithText("precious"));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = { VARN_RENDER_PROGRAM, "in.wav", "out.wav", "--block", "1", nullptr };
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VARN_RENDER_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The unfinished file appears once the program is under way, its handlers set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!temporaryFileExists() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(temporaryFileExists());
    kill(pid, GetParam().signal);

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(dir.getChildFile("out.wav").loadFileAsString(), "precious");
    EXPECT_EQ(filesInDir(), juce::StringArray("in.wav", "out.wav"));
}

INSTANTIATE_TEST_SUITE_P(Signals, Stopped,
                         testing::Values(SignalCase { "Interrupt", SIGINT }, SignalCase { "Terminate", SIGTERM },
                                         SignalCase { "Hangup", SIGHUP }),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qiro::render
