// The --help text: the options of the settings come from the edition's table (its host
// parameters, in host order, then the settings it holds that the renderer opens), with their
// ranges and the edition's defaults.
#include "RenderOptions.h"

#include "AudioFiles.h"
#include "SettingOptions.h"

namespace qiro::render
{
namespace
{

// The host parameters in host order.
juce::String shownEntries(const denoise::Edition& edition)
{
    juce::String text;
    // Walks the edition's own parameters, which gives the host order. A parameter for which
    // optionFor finds no option is left out of the text, so the help offers only what has an
    // option.
    for (const auto& p : edition.params)
        if (const auto* option = optionFor(p.setting))
            text << optionHelp(*option, edition);
    return text;
}

// Counterpart of shownEntries for the settings the host does not see. Returns an empty text when
// there are none, which usageText uses to drop the whole section.
juce::String heldEntries(const denoise::Edition& edition)
{
    juce::String text;
    // The order here is that of the option table, since these settings have no place among the
    // host parameters. A shown setting is skipped so that it is not listed twice, and takesOption
    // leaves out those this edition does not open.
    for (const auto& option : SETTING_OPTIONS)
        if (!edition.shows(option.setting) && takesOption(edition, option.setting))
            text << optionHelp(option, edition);
    return text;
}

// Builds the choices from the list of editions, so one added there appears here by itself.
juce::String editionEntry()
{
    juce::StringArray choices;
    // The default is recognised by its address, so the list must hold the very object
    // varnEdition() returns, not a copy. Each choice reads as the id followed by the name in
    // brackets.
    for (const auto* e : denoise::editions())
        choices.add(e->id + " (" + e->name + (e == &denoise::varnEdition() ? ", the default)" : ")"));
    // Two choices are joined by a single "or"; with three the word would stand between each pair.
    return helpEntry("--edition E", "the product whose processor renders: " + choices.joinIntoString(" or ")
                                        + "; each has its own settings below and its own state");
}

// Kept apart because its place depends on the edition: directly after the common options when
// there are no engine settings, otherwise at the end of that section. It brings its own line end,
// since the text after it starts on a new line.
const char* const LISTEN = "  --listen            write what is removed instead of what is kept\n";

} // namespace

// Joins fixed text with the parts that depend on the edition. The fixed text repeats facts the
// command sets elsewhere, such as the 2 s of WARM_UP_S, the demo's file names and the exit
// statuses 0, 1 and 2, so a change there needs one here too.
juce::String usageText(const denoise::Edition& edition)
{
    // Built once because it is needed twice: to decide whether the section on engine settings
    // appears, and as its content.
    const auto held = heldEntries(edition);
    // The raw strings print as they stand, line breaks and indentation included. Where one piece
    // ends and the next begins matters: the text after formatsHelp() starts with a space because
    // it continues the same line, while the one after shownEntries starts with an option's
    // indentation, so the entries have to end with a line break. A closing bracket followed
    // directly by a double quote would end such a string early.
    return "varn-render: runs an audio file through " + edition.name + R"( as a host would.

Usage:
  varn-render IN OUT [options]     process IN and write OUT
  varn-render -o DIR IN... [opts]  process every IN (a folder: its audio files) into DIR
  varn-render --demo [DIR]         write the built-in demo (bells in tape hiss) into DIR
  varn-render                      same as --demo into the current folder

)" + AudioFiles::formatsHelp()
           + R"( Integer samples are scaled
the same way in and out, so a bypassed render of an integer file is identical to it (32-bit
integers to the 24 significant bits the processor's float samples hold). OUT lines up with
IN sample for sample and has the same length: the processor's latency is compensated.
A WAV written to a pipe (0 or 0xFFFFFFFF as its data size) is read to its end. A WAV, AIFF
or FLAC file shorter than its header says is processed as far as its audio goes, with a
warning on stderr: OUT is never padded with silence.
IN "-" reads standard input (a WAV, as a pipe brings it); OUT "-" writes a WAV to standard
output, its sizes patched at the end when that is a file, in the streamed form (0xFFFFFFFF
as its sizes) into a pipe. With OUT "-" the summary and the progress go to stderr.
OUT and the state file are replaced only by a finished, flushed file, keeping their
permissions, when the whole run succeeded; OUT may not be IN itself, and the state file
neither IN nor OUT.

Options:
)" + editionEntry()
           + shownEntries(edition) + R"(  --block N           samples per processing block, 1 to 65536 (default 512)
  --state FILE        load a saved plug-in state, or a host's VST3 preset of this plug-in
                      (.vstpreset), before rendering; a noise profile it holds is used as
                      with --profile; the settings given here override what it holds; a
                      state of the other edition is refused
  --save-state FILE   write the plug-in state after the run (a failed write keeps the
                      previous FILE)
)" + (held.isEmpty() ? juce::String(LISTEN) : R"(
Engine settings (the plug-in's values unless given; without any of these options the output
is exactly the plug-in's):
)" + held + LISTEN)
           + R"(
Noise profile (the render then uses the learned noise instead of tracking it, and starts
primed as with --warm-up):
  --learn-from S:E    learn the noise from seconds S to E of IN, which must be noise alone
                      (at least 0.5 s of sound)
  --learn-file FILE   learn the noise from all of FILE
  --profile FILE      use a profile saved with --save-profile
  --save-profile FILE write the profile used (one line of text) after the run
  --warm-up           prime the adaptive noise estimate on IN's opening 2 s (played
                      backwards before it) so that the reduction is full from the first
                      sample; without it the opening 0.4-0.5 s pass with the hiss fading out.
                      An offline choice: a live plug-in cannot look ahead.

Batches (-o):
  -o DIR              write each output into DIR under its input's name (DIR is created)
  -j N                files processed at once, 1 to 256 (default: one per core); each file
                      has its own processor, so the output does not depend on N
  --json              print the summary as one JSON object per file (failures too, with
                      "ok": false and "error"; "warnings" lists the file's warnings);
                      the total line goes to stderr
A file that fails is reported and skipped, the others finish; the exit status is then 1.
--save-state and --save-profile take a single input.

Other:
  --demo [DIR]        write demo-bells-noisy.wav and demo-bells-denoised.wav (48 kHz,
                      stereo, 24-bit, 12 s) into DIR (default: the current folder)
  -h, --help          show this text (after --edition full: that edition's options)

Options also take the form --name=value; "--" ends the options, so that file names after it
may start with "-". A progress bar is shown on a terminal for files
longer than a few seconds; a one-line summary (levels, latency, speed) follows every run.
Errors go to stderr as one line. Ctrl-C, SIGTERM and SIGHUP stop a run and remove its
unfinished files. Exit status: 0 done, 1 the run failed or was stopped (OUT and the state
file untouched), 2 the command line was wrong.
)";
}

} // namespace qiro::render
