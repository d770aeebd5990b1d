#pragma once

#include "denoise/Edition.h"

#include <juce_core/juce_core.h>

namespace qiro::render
{

// The renderer's option for each engine setting it opens: its name, what its value is called in
// the help, and what it does. Ranges and defaults are the edition's.
struct SettingOption
{
    int setting;
    const char* name;
    const char* value; // empty for a switch
    const char* help;
};

// The help lists an edition's host parameters in host order, then in this order the settings it
// holds that the renderer opens.
inline constexpr SettingOption SETTING_OPTIONS[] = {
    { denoise::REDUCTION, "--reduction", "DB", "how far the noise is lowered" },
    { denoise::THRESHOLD, "--sensitivity", "DB", "how far above the noise a sound must rise to be kept" },
    { denoise::QUALITY, "--quality", "Q", "finer resolves tones better, with a longer delay" },
    { denoise::MODE, "--noise", "N",
      "learned takes the noise of a profile, adaptive tracks the noise as it goes; a profile, given,"
      " learned or in the state, chooses learned by itself" },
    { denoise::SMOOTHING, "--smoothing", "PCT",
      "how steady the reduction is in time and across frequency (less \"musical noise\", softer transients)" },
    { denoise::RELEASE, "--release", "MS", "how fast the reduction closes again after a sound" },
    { denoise::TILT, "--tilt", "PCT",
      "spare the highs (+) or the lows (-) from the reduction: at +100 none at 20 kHz, at -100 none at 20 Hz" },
    { denoise::MIX, "--mix", "PCT", "processed share of the output" },
    { denoise::OUT, "--out", "DB", "output gain" },
    { denoise::BYPASS, "--bypass", "", "pass the sound through unprocessed (still delayed and aligned)" },
};

// Whether the edition takes the setting's option: it shows the setting, or holds it and the
// renderer opens it. The noise mode of an edition that holds it follows the profile options.
inline bool takesOption(const denoise::Edition& edition, int setting)
{
    return edition.shows(setting) || setting != denoise::MODE;
}

// The option of a setting; null for one the renderer has none for.
const SettingOption* optionFor(int setting);

// One entry of the help: the option's name (and value) in its column, the text wrapped under
// its own column.
juce::String helpEntry(const juce::String& head, const juce::String& text);

// The help's entry for the option in this edition, with its range and default: one line per
// entry, the text wrapped under its column.
juce::String optionHelp(const SettingOption& option, const denoise::Edition& edition);

} // namespace qiro::render
