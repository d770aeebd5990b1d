#include "RenderOptions.h"

#include "AudioFiles.h"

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

juce::String describeRange(double lo, double hi)
{
    return juce::String(lo) + " to " + juce::String(hi);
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
        if (name == "--help" || name == "-h")
            o.help = true;
        else if (name == "--bypass")
            o.bypass = true;
        else if (name == "--demo")
            takeDemo(inlineValue);
        else if (name == "--reduction")
            o.reduction = number(name, inlineValue, RenderOptions::MIN_REDUCTION, RenderOptions::MAX_REDUCTION);
        else if (name == "--sensitivity")
            o.sensitivity = number(name, inlineValue, RenderOptions::MIN_SENSITIVITY, RenderOptions::MAX_SENSITIVITY);
        else if (name == "--block")
            takeBlock(name, inlineValue);
        else if (name == "--state")
            o.stateIn = fileValue(name, inlineValue);
        else if (name == "--save-state")
            o.stateOut = fileValue(name, inlineValue);
        else
            return fail("unknown option '" + arg + "' (see --help)");

        if (inlineValue && (name == "--help" || name == "-h" || name == "--bypass"))
            fail("option " + name + " takes no value");
    }

    void takePositional(const juce::String& arg)
    {
        auto& o = result.options;
        if (o.inputPath.isEmpty())
            o.inputPath = arg;
        else if (o.outputPath.isEmpty())
            o.outputPath = arg;
        else
            fail("unexpected argument '" + arg + "': give one input and one output file");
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
                                 double lo, double hi)
    {
        auto text = value(name, inlineValue);
        if (! text)
            return std::nullopt;
        auto v = parseNumber(*text);
        if (! v)
        {
            fail(name + ": '" + *text + "' is not a number");
            return std::nullopt;
        }
        if (*v < lo || *v > hi)
        {
            fail(name + ": " + *text + " is out of range (" + describeRange(lo, hi) + ")");
            return std::nullopt;
        }
        return v;
    }

    void takeBlock(const juce::String& name, const std::optional<juce::String>& inlineValue)
    {
        auto text = value(name, inlineValue);
        if (! text)
            return;
        auto v = parseNumber(*text);
        if (! v || *v != std::floor(*v))
            return fail(name + ": '" + *text + "' is not a whole number");
        if (*v < RenderOptions::MIN_BLOCK || *v > RenderOptions::MAX_BLOCK)
            return fail(name + ": " + *text + " is out of range ("
                        + describeRange(RenderOptions::MIN_BLOCK, RenderOptions::MAX_BLOCK) + ")");
        result.options.blockSize = (int) *v;
    }

    juce::String fileValue(const juce::String& name, const std::optional<juce::String>& inlineValue)
    {
        return value(name, inlineValue).value_or(juce::String());
    }

    void checkWhole()
    {
        auto& o = result.options;
        if (o.help)
            return;
        if (o.demo && o.inputPath.isNotEmpty())
            return fail("--demo takes no input or output file (only a folder)");
        if (o.inputPath.isEmpty())
        {
            o.demo = true;
            return;
        }
        if (o.outputPath.isEmpty())
            fail("missing output file: varn-render IN OUT [options]");
    }

    const juce::StringArray& args;
    int index = 0;
    bool optionsEnded = false;
    ParsedOptions result;
};

} // namespace

std::optional<double> parseNumber(const juce::String& text)
{
    if (! looksLikeNumber(text))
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
  varn-render --demo [DIR]         write the built-in demo (bells in tape hiss) into DIR
  varn-render                      same as --demo into the current folder

)" + AudioFiles::formatsHelp() + R"( Integer samples are scaled
the same way in and out, so a bypassed render of an integer file is identical to it (32-bit
integers to the 24 significant bits the processor's float samples hold). OUT lines up with
IN sample for sample and has the same length: the processor's latency is compensated.
A WAV written to a pipe (0 or 0xFFFFFFFF as its data size) is read to its end. A WAV or
AIFF file shorter than its header says is processed as far as its audio goes, with a warning
on stderr: OUT is never padded with silence.
OUT and the state file are replaced only by a finished, flushed file, keeping their
permissions, when the whole run succeeded; OUT may not be IN itself, and the state file
neither IN nor OUT.

Options:
  --reduction DB      how far the noise is lowered, 0 to 40 dB (default 12)
  --sensitivity DB    how far above the noise a sound must rise to be kept, -12 to 18 dB
                      (default 4)
  --bypass            pass the sound through unprocessed (still delayed and aligned)
  --block N           samples per processing block, 1 to 65536 (default 512)
  --state FILE        load a saved plug-in state before rendering; --reduction,
                      --sensitivity and --bypass given here override what it holds
  --save-state FILE   write the plug-in state after the run (a failed write keeps the
                      previous FILE)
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
