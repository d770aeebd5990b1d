/*
 * Starts a child process with its output going to a file, then polls, signals and reaps it, and
 * wraps all that into a run-to-completion call. The constructor spawns; after that every question
 * about the child goes through running(), which collects the exit status the first time it finds
 * the child gone. The pid and that stored status are the shared state: once a status is there, the
 * pid is neither waited for nor signalled again.
 */
#include "Process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace varnstandalone
{
namespace
{
std::vector<std::string> environmentWith(const juce::StringPairArray& overrides)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry(*e);
        // An inherited entry whose name is overridden is dropped here, so the child doesn't see
        // the name twice.
        if (!overrides.containsKey(entry.upToFirstOccurrenceOf("=", false, false)))
            entries.push_back(*e);
    }
    for (const auto& key : overrides.getAllKeys())
        entries.push_back((key + "=" + overrides[key]).toStdString());
    return entries;
}

// The pointers lead into the strings' own buffers, so the vector passed in must outlive them and
// stay unchanged until the spawn.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

Process::Process(const juce::StringArray& command, const juce::StringPairArray& environment,
                 const juce::File& output)
    : outputFile(output)
{
    std::vector<std::string> args;
    for (const auto& a : command)
        args.push_back(a.toStdString());
    auto env = environmentWith(environment);
    auto argv = pointersTo(args);
    auto envp = pointersTo(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto path = output.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: descriptor 1 must already be the output file
    // when 2 is made a copy of it, so both streams share one file offset.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    // The child starts with default signal handling, whatever the test runner set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

Process::~Process()
{
    // Asked first: a JACK server killed outright leaves its entry in the shared registry, and
    // the registry holds only a few.
    signal(SIGTERM);
    if (!waitForExit(5000))
    {
        signal(SIGKILL);
        waitForExit(5000);
    }
}

void Process::reap(int status)
{
    // A signal death is mapped as shells do: SIGKILL, number 9, gives 137.
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Process::running()
{
    if (pid <= 0 || exitStatus)
        return false;
    int status = 0;
    const auto r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid)
        reap(status);
    return r == 0;
}

void Process::signal(int sig)
{
    // The check also reaps; a child that exits just after it stays a zombie, so its pid can't yet
    // belong to another process.
    if (running())
        ::kill(pid, sig);
}

std::optional<int> Process::waitForExit(int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (running())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitStatus;
}

CommandResult runCommand(const juce::StringArray& command, const juce::StringPairArray& environment,
                         int timeoutMs)
{
    const auto output = juce::File::createTempFile(".out");
    CommandResult result;
    {
        Process p(command, environment, output);
        if (const auto status = p.waitForExit(timeoutMs))
            result.status = *status;
    }
    result.output = output.loadFileAsString();
    output.deleteFile();
    return result;
}

} // namespace varnstandalone
