/*
 * Adds up CPU time over a process tree by reading Linux's /proc, starting at this process and
 * recursing through its children.
 */
#include "ProcessCpu.h"

#include <juce_core/juce_core.h>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace varnhost
{

#if defined(__linux__)
namespace
{
double cpuOf(int pid)
{
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    // The command name stands in parentheses and may itself hold spaces or a ")", so splitting
    // starts after the last one.
    const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "");
    // A process that ended before its file was read gives no fields and adds nothing.
    if (fields.size() < 15)
        return 0.0;
    double ticks = 0.0;
    for (int i = 11; i <= 14; ++i) // utime, stime, cutime, cstime
        ticks += fields[i].getDoubleValue();
    double total = ticks / (double) sysconf(_SC_CLK_TCK);

    // Children are listed under the thread that started them, so the main thread's list alone
    // would miss some.
    for (const auto& task : juce::File("/proc/" + juce::String(pid) + "/task").findChildFiles(juce::File::findDirectories, false))
        for (const auto& child : juce::StringArray::fromTokens(task.getChildFile("children").loadFileAsString(), " ", ""))
            if (child.getIntValue() > 0)
                total += cpuOf(child.getIntValue());
    return total;
}
} // namespace

double treeCpuSeconds()
{
    return cpuOf((int) getpid());
}
#else
double treeCpuSeconds()
{
    return 0.0; // the editor's CPU is measured on Linux only
}
#endif

} // namespace varnhost
