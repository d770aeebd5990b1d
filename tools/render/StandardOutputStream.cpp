/*
 * Writes bytes straight to the standard output descriptor, with no buffer of its own. The
 * constructor decides once whether seeking is possible; from then on setPosition relies on that
 * flag, and write keeps the position by counting bytes.
 */
#include "StandardOutputStream.h"

#include <cerrno>
#include <sys/stat.h>

#if JUCE_WINDOWS
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qiro::render
{
namespace
{

#if JUCE_WINDOWS
juce::int64 seekTo(juce::int64 offset, int whence)
{
    return _lseeki64(1, offset, whence);
}
// _write takes an unsigned int count and returns an int, so one call is held to 2^30 bytes; the
// loop in write sends the rest.
long long writeSome(const char* data, size_t n) { return _write(1, data, (unsigned int) juce::jmin<size_t>(n, 1 << 30)); }
bool regularFile()
{
    struct _stat64 st = {};
    return _fstat64(1, &st) == 0 && (st.st_mode & _S_IFREG) != 0;
}
#else
juce::int64 seekTo(juce::int64 offset, int whence)
{
    return (juce::int64) lseek(STDOUT_FILENO, (off_t) offset, whence);
}
long long writeSome(const char* data, size_t n) { return (long long) ::write(STDOUT_FILENO, data, n); }
// A descriptor in append mode is refused because each write would land at the file's end, even
// after seeking back to the header.
bool regularFile()
{
    struct stat st = {};
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0;
}
#endif

} // namespace

StandardOutputStream::StandardOutputStream()
{
#if JUCE_WINDOWS
    _setmode(1, _O_BINARY);
#endif
    if (regularFile())
    {
        const auto at = seekTo(0, SEEK_CUR);
        seekable = at >= 0;
        // Output may start partway into a file that an earlier command wrote to, so positions
        // count from the file's start, not from this stream's first byte.
        position = juce::jmax<juce::int64>(0, at);
    }
}

bool StandardOutputStream::isTerminal()
{
#if JUCE_WINDOWS
    return _isatty(1) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

void StandardOutputStream::flush()
{
#if !JUCE_WINDOWS
    if (seekable)
        fsync(STDOUT_FILENO);
#endif
}

bool StandardOutputStream::setPosition(juce::int64 newPosition)
{
    // Staying in place succeeds even on a pipe.
    if (newPosition == position)
        return true;
    if (!seekable || seekTo(newPosition, SEEK_SET) != newPosition)
        return false;
    position = newPosition;
    return true;
}

juce::int64 StandardOutputStream::getPosition()
{
    return position;
}

bool StandardOutputStream::write(const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*>(data);
    while (numBytes > 0)
    {
        const auto written = writeSome(bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop might never end.
        if (written <= 0)
            return false;
        bytes += written;
        numBytes -= (size_t) written;
        position += written;
    }
    return true;
}

} // namespace qiro::render
