#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

namespace varnstandalone
{

// A program the tests start and stop themselves, by its process id. Its output (stdout and
// stderr) goes to a file; the environment is the test's own plus the given overrides. A process
// still running when the object goes is asked to end (SIGTERM), killed after 5 s and reaped, so
// no test leaves one behind.
class Process
{
public:
    Process(const juce::StringArray& command, const juce::StringPairArray& environment,
            const juce::File& output);
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }
    bool running();

    void signal(int sig);

    // The exit status (a signal that ended it counts as 128 + its number), or nothing when it is
    // still running after timeoutMs.
    std::optional<int> waitForExit(int timeoutMs);

    juce::String output() const { return outputFile.loadFileAsString(); }

private:
    void reap(int status);

    pid_t pid = -1;
    std::optional<int> exitStatus;
    juce::File outputFile;
};

// Runs a short command to its end, at most timeoutMs; its exit status (or -1 when it had to be
// killed) and its output.
struct CommandResult
{
    int status = -1;
    juce::String output;
};
CommandResult runCommand(const juce::StringArray& command, const juce::StringPairArray& environment,
                         int timeoutMs = 10000);

} // namespace varnstandalone
