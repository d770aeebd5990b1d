#include "ExternalLink.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace qiro
{

bool isExternalLink(const juce::String& url)
{
    const auto scheme = url.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    const auto rest = url.fromFirstOccurrenceOf("://", false, false);
    bool printable = url.length() <= 8192;
    for (auto c = url.getCharPointer(); printable && !c.isEmpty(); ++c)
        printable = *c > 0x20 && *c != 0x7f;
    return (scheme == "http" || scheme == "https") && rest.isNotEmpty() && printable;
}

bool openExternalLink(const juce::String& url)
{
    if (!isExternalLink(url))
        return false;
    // Everything the child needs is made before the fork: in a host's process with threads of
    // its own, the child may only call what is safe after a fork until it runs the opener.
    juce::String program;
    for (const auto& folder : juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin"), ":", ""))
    {
        const auto candidate = juce::File::isAbsolutePath(folder) ? juce::File(folder).getChildFile("xdg-open") : juce::File();
        if (candidate != juce::File() && candidate.existsAsFile() && access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
        {
            program = candidate.getFullPathName();
            break;
        }
    }
    if (program.isEmpty())
        return false;
    const std::string path = program.toStdString(), address = url.toStdString();
    char* const argv[] = { const_cast<char*>(path.c_str()), const_cast<char*>(address.c_str()), nullptr };

    // Two forks, so that the opener is nobody's child here and never lingers as a zombie.
    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0)
    {
        if (fork() == 0)
        {
            setsid();
            close_range(3, ~0u, 0); // the host's files and sockets stay the host's
            execv(argv[0], argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

} // namespace qiro
