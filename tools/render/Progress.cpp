/*
 * Draws a text progress bar over itself on one line and wipes it at the end.
 */
#include "Progress.h"

namespace qiro::render
{

Progress::Progress(bool on, Write w) : enabled(on), write(std::move(w)) {}

bool Progress::wanted(bool streamIsTerminal, double seconds)
{
    return streamIsTerminal && seconds > MIN_SECONDS;
}

void Progress::update(juce::int64 done, juce::int64 total)
{
    if (!enabled || total <= 0)
        return;
    const int percent = (int) juce::jlimit<juce::int64>(0, 100, done * 100 / total);
    if (percent == shownPercent)
        return;
    shownPercent = percent;
    // At 37 percent this gives 14 marks and 26 dots.
    const int filled = percent * WIDTH / 100;
    write("\r[" + juce::String::repeatedString("#", filled) + juce::String::repeatedString(".", WIDTH - filled)
          + "] " + juce::String(percent).paddedLeft(' ', 3) + "%");
}

void Progress::finish()
{
    // The drawn line is 47 characters wide, so WIDTH + 8 spaces cover it.
    if (enabled && shownPercent >= 0)
        write("\r" + juce::String::repeatedString(" ", WIDTH + 8) + "\r");
    // Back to the starting value, so a later update draws again.
    shownPercent = -1;
}

} // namespace qiro::render
