/*
 * Tells whether standard input is a terminal and copies it to a file in 64 KiB chunks until it
 * ends. Every failure returns at once with a reason, leaving what was copied so far in the file.
 */
#include "StandardInput.h"

#include <cerrno>
#include <cstring>
#include <vector>

#if JUCE_WINDOWS
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qiro::render
{

bool StandardInput::isTerminal()
{
#if JUCE_WINDOWS
    return _isatty(0) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

bool StandardInput::copyTo(const juce::File& file, juce::String& error)
{
#if JUCE_WINDOWS
    // In text mode Windows would turn CR LF into LF and take a Ctrl-Z byte as the end, which would
    // corrupt audio.
    _setmode(0, _O_BINARY);
#endif
    // An existing file is opened at its end, so it must be new or empty for the copy to equal the
    // input.
    juce::FileOutputStream copy(file);
    if (!copy.openedOk())
    {
        error = "cannot keep standard input in '" + file.getFullPathName() + "': " + copy.getStatus().getErrorMessage();
        return false;
    }
    std::vector<char> chunk(1 << 16);
    for (;;)
    {
#if JUCE_WINDOWS
        const auto got = _read(0, chunk.data(), (unsigned int) chunk.size());
#else
        const auto got = read(STDIN_FILENO, chunk.data(), chunk.size());
#endif
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = "cannot read standard input: " + juce::String(std::strerror(errno));
            return false;
        }
        if (!copy.write(chunk.data(), (size_t) got))
        {
            error = "cannot keep standard input in '" + file.getFullPathName() + "' (is the disk full?)";
            return false;
        }
    }
    // The stream buffers its writes, so a failure may show only once the last bytes are flushed.
    copy.flush();
    if (copy.getStatus().failed())
    {
        error = "cannot keep standard input in '" + file.getFullPathName() + "': " + copy.getStatus().getErrorMessage();
        return false;
    }
    return true;
}

} // namespace qiro::render
