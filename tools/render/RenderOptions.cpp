#include "RenderOptions.h"

#include "AudioFiles.h"

#include "Shared/vst3/QiroFx/NumberText.h"
#include "denoise/engine/Settings.h"

#include <cmath>

namespace qiro::render
{
namespace
{

bool isDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Checks the shape of a plain decimal number: sign, digits with at most one point, exponent.
bool looksLikeNumber(const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (isDigit(*p)) { ++p; ++digits; }
    if (*p == '.')
    {
        ++p;
        while (isDigit(*p)) { ++p; ++digits; }
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! isDigit(*p))
            return false;
        while (isDigit(*p))
            ++p;
    }
    return p.isEmpty();
}

// What a numeric option takes.
struct NumberRange
{
    double lo, hi;
    bool whole = false;     // whole numbers only
};

juce::String describeRange(const NumberRange& range)
{
    return juce::String(range.lo) + " to " + juce::String(range.hi);
}

const qiro::SettingInfo& settingSpec(int setting)
{
    return denoise::SETTINGS[(size_t) setting];
}

constexpr NumberRange settingRange(int setting)
{
    return { denoise::SETTINGS[(size_t) setting].min, denoise::SETTINGS[(size_t) setting].max };
}

template <int Setting>
void storeSetting(RenderOptions& o, double v)
{
    o.engineValues[Setting] = (float) v;
}

// The options read the same way, by kind, each with its names (alias: a second name, or
// nullptr) and where its value goes.
template <typename Target>
struct Named
{
    const char* name;
    const char* alias;
    Target target;
};

struct NumberTarget
{
    NumberRange range;
    void (*store)(RenderOptions&, double);
};
// clang-format off
constexpr Named<NumberTarget> NUMBER_OPTIONS[] = {
    { "--reduction", nullptr, { { RenderOptions::MIN_REDUCTION, RenderOptions::MAX_REDUCTION },
                                [](RenderOptions& o, double v) { o.reduction = v; } } },
    { "--sensitivity", nullptr, { { RenderOptions::MIN_SENSITIVITY, RenderOptions::MAX_SENSITIVITY },
                                  [](RenderOptions& o, double v) { o.sensitivity = v; } } },
    { "--block", nullptr, { { RenderOptions::MIN_BLOCK, RenderOptions::MAX_BLOCK, true },
                            [](RenderOptions& o, double v) { o.blockSize = (int) v; } } },
    { "-j", "--jobs", { { 1, RenderOptions::MAX_JOBS, true }, [](RenderOptions& o, double v) { o.jobs = (int) v; } } },
    // The engine settings the renderer opens up, in their ranges from the engine's table.
    { "--smoothing", nullptr, { settingRange(denoise::SMOOTHING), storeSetting<denoise::SMOOTHING> } },
    { "--release", nullptr, { settingRange(denoise::RELEASE), storeSetting<denoise::RELEASE> } },
    { "--tilt", nullptr, { settingRange(denoise::TILT), storeSetting<denoise::TILT> } },
    { "--mix", nullptr, { settingRange(denoise::MIX), storeSetting<denoise::MIX> } },
    { "--out", nullptr, { settingRange(denoise::OUT), storeSetting<denoise::OUT> } },
};
// clang-format on

constexpr Named<juce::String RenderOptions::*> FILE_OPTIONS[] = {
    { "--state", nullptr, &RenderOptions::stateIn },
    { "--save-state", nullptr, &RenderOptions::stateOut },
    { "--learn-file", nullptr, &RenderOptions::learnFile },
    { "--profile", nullptr, &RenderOptions::profileIn },
    { "--save-profile", nullptr, &RenderOptions::profileOut },
    { "-o", "--output-dir", &RenderOptions::outputDir },
};

constexpr Named<bool RenderOptions::*> SWITCHES[] = {
    { "--help", "-h", &RenderOptions::help },
    { "--bypass", nullptr, &RenderOptions::bypass },
    { "--listen", nullptr, &RenderOptions::listen },
    { "--warm-up", nullptr, &RenderOptions::warmUp },
    { "--json", nullptr, &RenderOptions::json },
};

template <typename Target, size_t N>
const Target* findOption(const Named<Target> (&table)[N], const juce::String& name)
{
    for (const auto& option : table)
        if (name == option.name || (option.alias != nullptr && name == option.alias))
            return &option.target;
    return nullptr;
}

class Parser
{
public:
    explicit Parser(const juce::StringArray& a) : args(a) {}

    ParsedOptions run()
    {
        for (index = 0; index < args.size() && result.error.isEmpty(); ++index)
            takeArgument(args[index]);
        if (result.error.isEmpty())
            checkWhole();
        result.ok = result.error.isEmpty();
        return result;
    }

private:
    void fail(const juce::String& message)
    {
        if (result.error.isEmpty())
            result.error = message;
    }

    void takeArgument(const juce::String& arg)
    {
        if (optionsEnded || ! arg.startsWith("-") || arg == "-")
            return takePositional(arg);
        if (arg == "--")
        {
            optionsEnded = true;    // what follows are file names, whatever they start with
            return;
        }

        // "--name=value" is accepted as well as "--name value".
        auto name = arg.upToFirstOccurrenceOf("=", false, false);
        std::optional<juce::String> inlineValue;
        if (arg.containsChar('='))
            inlineValue = arg.fromFirstOccurrenceOf("=", false, false);

        auto& o = result.options;
        if (const auto* flag = findOption(SWITCHES, name))
        {
            o.*(*flag) = true;
            if (inlineValue)
                fail("option " + name + " takes no value");
        }
        else if (const auto* option = findOption(NUMBER_OPTIONS, name))
        {
            if (auto v = number(name, inlineValue, option->range))
                option->store(o, *v);
        }
        else if (const auto* file = findOption(FILE_OPTIONS, name))
            o.*(*file) = value(name, inlineValue).value_or(juce::String());
        else if (name == "--demo")
            takeDemo(inlineValue);
        else if (name == "--quality")
            takeQuality(name, inlineValue);
        else if (name == "--learn-from")
            takeLearnRange(name, inlineValue);
        else
            fail("unknown option '" + arg + "' (see --help)");
    }

    void takePositional(const juce::String& arg)
    {
        positionals.add(arg);
    }

    void takeQuality(const juce::String& name, const std::optional<juce::String>& inlineValue)
    {
        auto text = value(name, inlineValue);
        if (! text)
            return;
        juce::StringArray choices;
        for (const char* choice : settingSpec(denoise::QUALITY).choices)
            if (choice != nullptr)
                choices.add(juce::String(choice).toLowerCase());
        const int chosen = choices.indexOf(text->toLowerCase());
        if (chosen < 0)
            return fail(name + ": '" + *text + "' is not one of " + choices.joinIntoString("|"));
        result.options.engineValues[denoise::QUALITY] = (float) chosen;
    }

    void takeLearnRange(const juce::String& name, const std::optional<juce::String>& inlineValue)
    {
        auto text = value(name, inlineValue);
        if (! text)
            return;
        const auto start = parseNumber(text->upToFirstOccurrenceOf(":", false, false));
        const auto end = parseNumber(text->fromFirstOccurrenceOf(":", false, false));
        if (! text->containsChar(':') || ! start || ! end)
            return fail(name + ": '" + *text + "' is not START:END in seconds");
        if (*start < 0.0 || *end <= *start)
            return fail(name + ": " + *text + " is not a stretch (0 <= START < END)");
        result.options.learnFrom = std::make_pair(*start, *end);
    }

    void takeDemo(const std::optional<juce::String>& inlineValue)
    {
        auto& o = result.options;
        o.demo = true;
        if (inlineValue)
        {
            if (inlineValue->isEmpty())
                fail("option --demo needs a folder after '='");
            o.demoDir = *inlineValue;
        }
        else if (index + 1 < args.size() && ! args[index + 1].startsWith("-"))
        {
            o.demoDir = args[++index];
        }
    }

    // The option's value: after '=' or the next argument. A following option is not a value.
    std::optional<juce::String> value(const juce::String& name, const std::optional<juce::String>& inlineValue)
    {
        if (inlineValue)
        {
            if (inlineValue->isEmpty())
                fail("option " + name + " needs a value");
            return *inlineValue;
        }
        if (index + 1 >= args.size() || args[index + 1].startsWith("--"))
        {
            fail("option " + name + " needs a value");
            return std::nullopt;
        }
        return args[++index];
    }

    std::optional<double> number(const juce::String& name, const std::optional<juce::String>& inlineValue,
                                 const NumberRange& range)
    {
        auto text = value(name, inlineValue);
        if (! text)
            return std::nullopt;
        auto v = parseNumber(*text);
        if (! v || (range.whole && *v != std::floor(*v)))
        {
            fail(name + ": '" + *text + (range.whole ? "' is not a whole number" : "' is not a number"));
            return std::nullopt;
        }
        if (*v < range.lo || *v > range.hi)
        {
            fail(name + ": " + *text + " is out of range (" + describeRange(range) + ")");
            return std::nullopt;
        }
        return v;
    }

    void checkWhole()
    {
        auto& o = result.options;
        if (o.help)
            return;
        if (o.learnFrom && o.learnFile.isNotEmpty())
            return fail("give either --learn-from or --learn-file, not both");
        if (o.profileIn.isNotEmpty() && (o.learnFrom || o.learnFile.isNotEmpty()))
            return fail("--profile and learning a profile (--learn-from, --learn-file) exclude each other");
        if (o.batch())
            return checkBatch();
        if (o.demo && ! positionals.isEmpty())
            return fail("--demo takes no input or output file (only a folder)");
        if (positionals.size() > 2)
            return fail("unexpected argument '" + positionals[2] + "': give one input and one output file");
        if (positionals.isEmpty())
        {
            if (o.usesProfile() || o.profileOut.isNotEmpty())
                return fail("a noise profile needs an input file: varn-render IN OUT --learn-from START:END");
            o.demo = true;
            return;
        }
        o.inputPath = positionals[0];
        if (positionals.size() < 2)
            return fail("missing output file: varn-render IN OUT [options]");
        o.outputPath = positionals[1];
    }

    void checkBatch()
    {
        auto& o = result.options;
        if (o.demo)
            return fail("--demo cannot be combined with -o");
        if (positionals.isEmpty())
            return fail("no input files: varn-render -o DIR IN... [options]");
        if (o.stateOut.isNotEmpty())
            return fail("--save-state takes a single input, not a batch (-o)");
        if (o.profileOut.isNotEmpty())
            return fail("--save-profile takes a single input, not a batch (-o)");
        o.inputs = positionals;
    }

    const juce::StringArray& args;
    int index = 0;
    bool optionsEnded = false;
    juce::StringArray positionals;
    ParsedOptions result;
};

} // namespace

std::optional<double> parseNumber(const juce::String& text)
{
    if (! looksLikeNumber(text) || overflowsNumberReader(text))
        return std::nullopt;
    auto v = text.getDoubleValue();
    if (! std::isfinite(v))
        return std::nullopt;
    return v;
}

ParsedOptions parseOptions(const juce::StringArray& args)
{
    return Parser(args).run();
}

juce::String usageText()
{
    return R"(varn-render: runs an audio file through Ambrel Denoise Varn as a host would.

Usage:
  varn-render IN OUT [options]     process IN and write OUT
  varn-render -o DIR IN... [opts]  process every IN (a folder: its audio files) into DIR
  varn-render --demo [DIR]         write the built-in demo (bells in tape hiss) into DIR
  varn-render                      same as --demo into the current folder

)" + AudioFiles::formatsHelp() + R"( Integer samples are scaled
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
  --reduction DB      how far the noise is lowered, 0 to 40 dB (default 12)
  --sensitivity DB    how far above the noise a sound must rise to be kept, -12 to 18 dB
                      (default 4)
  --bypass            pass the sound through unprocessed (still delayed and aligned)
  --block N           samples per processing block, 1 to 65536 (default 512)
  --state FILE        load a saved plug-in state, or a host's VST3 preset of this plug-in
                      (.vstpreset), before rendering; a noise profile it holds is used as
                      with --profile; --reduction, --sensitivity and --bypass given here
                      override what it holds
  --save-state FILE   write the plug-in state after the run (a failed write keeps the
                      previous FILE)

Engine settings (the plug-in's values unless given; without any of these options the output
is exactly the plug-in's):
  --quality Q         fast, balanced or fine (default balanced; finer resolves tones better,
                      with a longer delay)
  --smoothing PCT     how steady the reduction is in time and across frequency (less
                      "musical noise", softer transients), 0 to 100 (default 50)
  --release MS        how fast the reduction closes again after a sound, 0 to 500 ms
                      (default 120)
  --tilt PCT          spare the highs (+) or the lows (-) from the reduction: at +100 none
                      at 20 kHz, at -100 none at 20 Hz; -100 to 100 (default 0)
  --mix PCT           processed share of the output, 0 to 100 (default 100)
  --out DB            output gain, -24 to 24 dB (default 0)
  --listen            write what is removed instead of what is kept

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
  -h, --help          show this text

Options also take the form --name=value; "--" ends the options, so that file names after it
may start with "-". A progress bar is shown on a terminal for files
longer than a few seconds; a one-line summary (levels, latency, speed) follows every run.
Errors go to stderr as one line. Ctrl-C, SIGTERM and SIGHUP stop a run and remove its
unfinished files. Exit status: 0 done, 1 the run failed or was stopped (OUT and the state
file untouched), 2 the command line was wrong.
)";
}

} // namespace qiro::render
