/*
 * Turns the command line into a checked set of options or a single error line. One pass over the
 * arguments looks each name up in static tables that say where its value goes. Rules that depend
 * on several options wait until that pass has ended, so options may come in any order. The
 * argument cursor is shared: an option that takes its value from the next argument moves it on.
 * The first error is the one kept, and it ends the pass.
 */
#include "RenderOptions.h"

#include "SettingOptions.h"

#include "Shared/vst3/QiroFx/NumberText.h"
#include "denoise/engine/Settings.h"

#include <cmath>

namespace qiro::render
{
namespace
{

// Accepts the ASCII digits only, so digits of other scripts make a text fail as a number.
bool isDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Checks the shape of a plain decimal number: sign, digits with at most one point, exponent.
bool looksLikeNumber(const juce::String& text)
{
    // The cursor moves forward only, and nothing is trimmed: a leading or trailing space makes the
    // text fail, as does a unit after the number.
    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (isDigit(*p))
    {
        ++p;
        ++digits;
    }
    if (*p == '.')
    {
        ++p;
        while (isDigit(*p))
        {
            ++p;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "-" do not.
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        // An exponent mark must be followed by a digit: "1e3" and "1e-3" pass, "1e" and "1e+" are
        // refused.
        if (!isDigit(*p))
            return false;
        while (isDigit(*p))
            ++p;
    }
    return p.isEmpty();
}

// What a numeric option takes.
struct NumberRange
{
    // Both ends are allowed values.
    double lo, hi;
    bool whole = false; // whole numbers only
};

juce::String describeRange(const NumberRange& range)
{
    return juce::String(range.lo) + " to " + juce::String(range.hi);
}

// The index is used unchecked, so callers must pass a position that exists in the engine's table.
const qiro::SettingInfo& settingSpec(int setting)
{
    return denoise::SETTINGS[(size_t) setting];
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

// The store function runs after the range check has passed, so it may cast without checking again.
// For the whole-number options the cast to int is exact.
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

// Returns a pointer into the static table, valid for the whole run, or nullptr for an unknown
// name. Names must match completely and in case: "-j4" is not "-j".
template <typename Target, size_t N>
const Target* findOption(const Named<Target> (&table)[N], const juce::String& name)
{
    for (const auto& option : table)
        if (name == option.name || (option.alias != nullptr && name == option.alias))
            return &option.target;
    return nullptr;
}

// Good for one run: the cursor, the positional arguments and the result build up in its members
// and are not reset.
class Parser
{
public:
    explicit Parser(const juce::StringArray& a) : args(a) {}

    ParsedOptions run()
    {
        // The loop's own step moves past the argument just read; value() and takeDemo() move the
        // index once more when they consume the following one. Stopping at the first error keeps
        // later arguments from being read out of step.
        for (index = 0; index < args.size() && result.error.isEmpty(); ++index)
            takeArgument(args[index]);
        if (result.error.isEmpty())
            checkWhole();
        result.ok = result.error.isEmpty();
        return result;
    }

private:
    // Keeps the first message. Callers can therefore go on after a failure: for "--block=" the
    // missing value is reported, not the "is not a number" that number() raises next.
    void fail(const juce::String& message)
    {
        if (result.error.isEmpty())
            result.error = message;
    }

    void takeArgument(const juce::String& arg)
    {
        // A lone "-" counts as a file name. Without a preceding "--", any other argument starting
        // with a dash is read as an option.
        if (optionsEnded || !arg.startsWith("-") || arg == "-")
            return takePositional(arg);
        if (arg == "--")
        {
            optionsEnded = true; // what follows are file names, whatever they start with
            return;
        }

        // "--name=value" is accepted as well as "--name value".
        auto name = arg.upToFirstOccurrenceOf("=", false, false);
        // Unset means there was no '=', so the value is the next argument; set but empty means
        // "--name=", which is an error for options that need a value. The split is at the first
        // '=', so "--state=a=b" gives "a=b".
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
        else if (name == "--edition")
            takeEdition(name, inlineValue);
        else if (const auto* setting = settingOptionNamed(name))
            takeSetting(name, inlineValue, setting->setting);
        else if (name == "--learn-from")
            takeLearnRange(name, inlineValue);
        else
            fail("unknown option '" + arg + "' (see --help)");
    }

    void takePositional(const juce::String& arg)
    {
        positionals.add(arg);
    }

    // The engine settings the renderer opens up, in their ranges from the engine's table; the
    // host parameters both editions share are read above, into their own fields.
    static const SettingOption* settingOptionNamed(const juce::String& name)
    {
        for (const auto& option : SETTING_OPTIONS)
            if (name == option.name && *option.value != 0)
                return &option;
        return nullptr;
    }

    // Stores the value under the setting's position, so a repeated option replaces the earlier
    // value. Whether the chosen edition takes the setting is left to checkEdition(), because
    // --edition may still follow.
    void takeSetting(const juce::String& name, const std::optional<juce::String>& inlineValue, int setting)
    {
        const auto& spec = settingSpec(setting);
        if (spec.kind != qiro::ParamKind::Choice)
        {
            if (auto v = number(name, inlineValue, { spec.min, spec.max }))
                result.options.engineValues[setting] = (float) *v;
            return;
        }
        auto text = value(name, inlineValue);
        if (!text)
            return;
        // The number stored for a choice is its place in this list, compared without regard to
        // case: with choices "Low" and "High", "high" gives 1. Null slots are skipped, so the
        // place equals the table's own index as long as those slots come after the names.
        juce::StringArray choices;
        for (const char* choice : spec.choices)
            if (choice != nullptr)
                choices.add(juce::String(choice).toLowerCase());
        const int chosen = choices.indexOf(text->toLowerCase());
        if (chosen < 0)
            return fail(name + ": '" + *text + "' is not one of " + choices.joinIntoString("|"));
        result.options.engineValues[setting] = (float) chosen;
    }

    void takeEdition(const juce::String& name, const std::optional<juce::String>& inlineValue)
    {
        auto text = value(name, inlineValue);
        if (!text)
            return;
        if (const auto* edition = denoise::findEdition(text->toStdString()))
            result.options.edition = edition;
        else
        {
            juce::StringArray ids;
            for (const auto* e : denoise::editions())
                ids.add(e->id);
            fail(name + ": '" + *text + "' is not one of " + ids.joinIntoString("|"));
        }
    }

    // An option for a setting that this edition neither shows nor opens.
    void checkEdition()
    {
        // Runs once the edition is final. The map is sorted by setting position, so of several
        // settings this edition does not take, the lowest one that another edition shows is
        // reported, whatever their order on the command line.
        const auto& edition = *result.options.edition;
        for (const auto& given : result.options.engineValues)
            if (!takesOption(edition, given.first))
                for (const auto* other : denoise::editions())
                    if (other->shows(given.first))
                        return fail(juce::String("option ") + optionFor(given.first)->name + " needs --edition "
                                    + other->id + " (" + edition.name + " chooses it by itself)");
    }

    void takeLearnRange(const juce::String& name, const std::optional<juce::String>& inlineValue)
    {
        auto text = value(name, inlineValue);
        if (!text)
            return;
        // The split is at the first colon. "1.5:4" gives 1.5 and 4, while "1:2:3" fails because
        // "2:3" is not a number, and "2:" fails because its end is empty.
        const auto start = parseNumber(text->upToFirstOccurrenceOf(":", false, false));
        const auto end = parseNumber(text->fromFirstOccurrenceOf(":", false, false));
        if (!text->containsChar(':') || !start || !end)
            return fail(name + ": '" + *text + "' is not START:END in seconds");
        // The end must lie beyond the start, so an empty stretch such as "5:5" is refused too.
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
        else if (index + 1 < args.size() && !args[index + 1].startsWith("-"))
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
        // Only a double dash marks a following option here. A single dash has to pass, or a
        // negative number such as "-3.5" could not be given as a separate argument.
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
        if (!text)
            return std::nullopt;
        auto v = parseNumber(*text);
        // The test is on the value, not the spelling: for a whole-number option "1e1" and "8.0"
        // pass as 10 and 8, and "2.5" is refused.
        if (!v || (range.whole && *v != std::floor(*v)))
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

    // Checks what a single option cannot know, and settles which kind of run this is: batch, demo
    // or one file. Help skips all of it, so "--help" needs no files.
    void checkWhole()
    {
        auto& o = result.options;
        if (o.help)
            return;
        // A failure in here does not end this method, but its message stays because fail() keeps
        // the first one.
        checkEdition();
        if (o.learnFrom && o.learnFile.isNotEmpty())
            return fail("give either --learn-from or --learn-file, not both");
        if (o.profileIn.isNotEmpty() && (o.learnFrom || o.learnFile.isNotEmpty()))
            return fail("--profile and learning a profile (--learn-from, --learn-file) exclude each other");
        if (o.batch())
            return checkBatch();
        if (o.demo && !positionals.isEmpty())
            return fail("--demo takes no input or output file (only a folder)");
        if (positionals.size() > 2)
            return fail("unexpected argument '" + positionals[2] + "': give one input and one output file");
        // No files means the demo, even without --demo. Options that learn, read or save a profile
        // are refused here, also when --demo was given.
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

    // With an output folder the number of positional arguments is not limited, and all of them are
    // inputs. Options that name one file to save are refused, since each input would have its own
    // result for it.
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

    // Held by reference, so the argument list must outlive the parser.
    const juce::StringArray& args;
    int index = 0;
    bool optionsEnded = false;
    juce::StringArray positionals;
    ParsedOptions result;
};

} // namespace

std::optional<double> parseNumber(const juce::String& text)
{
    // The shape and overflow tests must come before the conversion, which would otherwise read a
    // leading number and ignore the rest, turning "12dB" into 12.
    if (!looksLikeNumber(text) || overflowsNumberReader(text))
        return std::nullopt;
    auto v = text.getDoubleValue();
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

ParsedOptions parseOptions(const juce::StringArray& args)
{
    return Parser(args).run();
}

} // namespace qiro::render
