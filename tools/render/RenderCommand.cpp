/*
 * Takes a command line, or options already parsed, and renders one input, or the built-in demo,
 * through an audio processor. A Command object carries one run: runFile or runDemo checks the
 * paths, loads state and profile and supplies a block source, then renderAndCommit prepares the
 * processor, renders, rereads the files written and moves them onto their names. The steps share
 * members, so their order matters: stateBlock and profileText are filled before prepareProcessor,
 * and processor is made before render, saveState and saveProfile use it. Outputs grow in temporary
 * files beside their targets, so an error before the moves leaves the targets as they were.
 */
#include "RenderCommand.h"

#include "AudioFiles.h"
#include "BatchRun.h"
#include "DemoSignal.h"
#include "HostParameters.h"
#include "LevelMeter.h"
#include "NoiseProfile.h"
#include "Progress.h"
#include "Renderer.h"
#include "SampleScaling.h"
#include "StandardInput.h"
#include "StandardOutputStream.h"
#include "StateFile.h"

#include "Shared/vst3/QiroFx/Engine.h"
#include "denoise/engine/Settings.h"

#include <cmath>
#include <optional>
#include <vector>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qiro::render
{
namespace
{

const juce::String PREFIX = "varn-render: ";
const juce::String STANDARD_STREAM = "-"; // IN or OUT: standard input or output

// A relative path is taken from the current folder, while getChildFile gives back an absolute one
// as it is. The name "-" gets no special treatment here, so callers compare with STANDARD_STREAM
// first wherever it matters.
juce::File resolve(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Also catches two names for one file (links), where the system can tell.
bool sameFile(const juce::File& a, const juce::File& b)
{
    // Equal paths match without a look at the disk, so this also catches two uses of a name whose
    // file does not exist yet.
    if (a == b)
        return true;
#if !JUCE_WINDOWS
    struct stat sa = {}, sb = {};
    // stat follows symbolic links, and hard links share an inode, so both kinds compare equal. The
    // device is compared as well because inode numbers repeat between file systems. If either file
    // is missing, they count as different.
    if (stat(a.getFullPathName().toRawUTF8(), &sa) == 0 && stat(b.getFullPathName().toRawUTF8(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
    return false;
}

// A file that replaces another keeps who may read and write it, and is on the disk before the
// old one goes.
void prepareReplacement(const juce::File& replaced, const juce::File& replacement)
{
#if !JUCE_WINDOWS
    const auto path = replacement.getFullPathName();
    struct stat old = {};
    // The mask drops the file type bits and keeps the permissions: a mode of 0100640 becomes 0640.
    // When there is no old file, stat fails and the replacement keeps the mode it was created
    // with.
    if (stat(replaced.getFullPathName().toRawUTF8(), &old) == 0)
        chmod(path.toRawUTF8(), old.st_mode & 07777);
    // Opened just for the flush: fsync works on the file behind the descriptor, so data written
    // earlier through a stream that is closed by now is covered too.
    const int fd = open(path.toRawUTF8(), O_RDONLY);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
#else
    juce::ignoreUnused(replaced, replacement);
#endif
}

// One finished output: its file is written beside the target and moved onto it at commit.
struct PendingOutput
{
    // Naming the target makes JUCE place the temporary file in the target's own folder, so the
    // later move stays within one volume and needs no copy of the data.
    explicit PendingOutput(const juce::File& t) : target(t), temporary(t, juce::TemporaryFile::useHiddenFile) {}

    juce::File target;
    juce::TemporaryFile temporary; // deletes the file it names unless it was moved
};

// Filled by the rendering job, which may run on another thread; read once that job has ended.
struct Outcome
{
    Renderer::Result result;
    // Fed block by block in render: input by the source, output by the sink.
    LevelMeter input, output;
    double seconds = 0.0; // wall-clock time of the run
    // Length of the material divided by its rate, so a warm-up is not counted.
    double audioSeconds = 0.0;
    double sampleRate = 0.0;
    int numChannels = 0;
};

// Keeps references to the options, factory, console and thread function, which must outlive it.
// One object serves one run: state, profile, warnings and processor stay in members and are not
// reset.
class Command
{
public:
    // toPipe is settled here for the whole run. A demo writes named files, so it does not count as
    // piped whatever outputPath holds.
    Command(const RenderOptions& o, const ProcessorFactory& f, const Console& c, const AudioThread& a)
        : options(o), makeProcessor(f), console(c), audioThread(a),
          toPipe(!o.demo && o.outputPath == STANDARD_STREAM)
    {
    }

    int run()
    {
        // Both paths report their own errors through fail. With JSON asked for, a failure also
        // gets an object on out, so that a reader of that stream finds a record for a failed run
        // as well as for a good one.
        const bool ok = options.demo ? runDemo() : runFile();
        if (!ok && options.json)
            console.out(failureJson() + "\n");
        return ok ? 0 : 1;
    }

    // How long the opening a warm-up plays is: the adaptive estimate looks back 1.5 s.
    static constexpr double WARM_UP_S = 2.0;

private:
    // Returns false in every case, so that a step can report and leave in one statement. The
    // message is kept because failureJson needs it after the step has returned.
    bool fail(const juce::String& message)
    {
        lastError = message;
        console.err(PREFIX + "error: " + message + "\n");
        return false;
    }

    juce::String failureJson() const
    {
        // The var made from this pointer below takes over ownership by reference counting, so
        // there is no delete. The last argument of toString puts the whole object on one line.
        auto* o = new juce::DynamicObject();
        o->setProperty("input", inputPath());
        o->setProperty("ok", false);
        o->setProperty("error", lastError);
        o->setProperty("warnings", warningsJson());
        return juce::JSON::toString(juce::var(o), true);
    }

    juce::String inputPath() const
    {
        // The demo has no input file, so its JSON carries an empty string here.
        if (options.demo)
            return {};
        return options.inputPath == STANDARD_STREAM ? STANDARD_STREAM : resolve(options.inputPath).getFullPathName();
    }

    // How messages name an input: standard input for the copy kept of it.
    juce::String nameOf(const juce::File& file) const
    {
        // The copy's generated name would mean nothing to the user, who only sent data into a
        // pipe.
        if (spooled != nullptr && file == spooled->getFile())
            return "standard input";
        return "'" + file.getFullPathName() + "'";
    }

    juce::var warningsJson() const
    {
        // An empty list still gives an array, so "warnings" is present in the JSON even when there
        // are none.
        juce::Array<juce::var> list;
        for (const auto& w : warnings)
            list.add(w);
        return list;
    }

    // A profile given, learned, or held by the state loaded.
    bool usesProfile() const { return options.usesProfile() || profileFromState; }

    // The engine settings of this run: the ones given, and Learned noise when a profile is used.
    // Those the edition shows the host are set as its parameters (hostSettings), the others held
    // at these values (engineValues).
    EngineValues settings() const
    {
        // A copy, so the parsed options stay as given. The mode written below replaces one the
        // user chose, because a profile has no effect on the run's settings unless the mode goes
        // with it.
        auto values = options.engineValues;
        if (usesProfile())
            values[denoise::MODE] = 0.0f;
        return values;
    }

    EngineValues engineValues() const { return settingsShown(false); }
    EngineValues hostSettings() const { return settingsShown(true); }

    // Each setting lands in one of the two halves. The mode forced by a profile, for example,
    // reaches the processor through the factory when the edition does not show it, and as a host
    // parameter when it does.
    EngineValues settingsShown(bool shown) const
    {
        EngineValues values;
        for (const auto& [setting, value] : settings())
            if (options.edition->shows(setting) == shown)
                values[setting] = value;
        return values;
    }

    // An empty factory gives null, which callers turn into an error. The learner and the rendering
    // processor are separate instances made here, so nothing of the learning is left in the one
    // that renders.
    std::unique_ptr<juce::AudioProcessor> makeRunProcessor() const
    {
        return makeProcessor ? makeProcessor(*options.edition, engineValues()) : nullptr;
    }

    bool setHostSettings(juce::AudioProcessor& p, juce::String& error) const
    {
        // Stops at the first parameter that is refused; those set before it stay set, so callers
        // give up the run rather than go on with the processor.
        for (const auto& [setting, value] : hostSettings())
            if (!setHostParameter(p, denoise::SETTINGS[(size_t) setting].id, value, error))
                return false;
        return true;
    }

    // The noise profile to render with, learned or read, before anything is rendered.
    bool prepareProfile(const juce::File& in, juce::AudioFormatReader& reader, juce::String& error)
    {
        // The first source present wins: a profile file, then a file to learn from, then a stretch
        // of the input. With none of them the method succeeds and profileText keeps what the
        // loaded state gave, if anything.
        if (options.profileIn.isNotEmpty())
            return NoiseProfile::read(resolve(options.profileIn), profileText, error);
        if (options.learnFile.isNotEmpty())
        {
            const auto file = resolve(options.learnFile);
            auto learnReader = files.openForReading(file, error);
            if (learnReader == nullptr)
                return false;
            // All of the file is the noise, from sample 0 to its length.
            return learnFrom(file, *learnReader, 0, learnReader->lengthInSamples, error);
        }
        if (options.learnFrom)
        {
            const double fs = reader.sampleRate;
            // Seconds become sample positions at the input's own rate. For 1:3 in a 2 s file at
            // 48000 Hz, start is 48000 and end is the smaller of 96000 and 144000, so one second
            // is learned.
            const auto start = (juce::int64) std::llround(options.learnFrom->first * fs);
            const auto end = juce::jmin(reader.lengthInSamples, (juce::int64) std::llround(options.learnFrom->second * fs));
            // Because end is held to the file's length, a stretch that begins past it shows up
            // here: 3:4 in that same 2 s file gives 144000 against 96000.
            if (start >= end)
            {
                error = "the noise stretch " + juce::String(options.learnFrom->first) + ":"
                        + juce::String(options.learnFrom->second) + " s lies beyond the end of "
                        + nameOf(in) + " (" + juce::String((double) reader.lengthInSamples / fs, 2) + " s)";
                return false;
            }
            if (!learnFrom(in, reader, start, end, error))
                return false;
        }
        return true;
    }

    // Learns from the samples start up to, but not including, end, and leaves the result in
    // profileText.
    bool learnFrom(const juce::File& file, juce::AudioFormatReader& reader, juce::int64 start, juce::int64 end,
                   juce::String& error)
    {
        const auto format = AudioFiles::formatOf(reader);
        // Checked here as well as in runFile, since a file given to learn from is not the run's
        // input and has not passed that check.
        if (format.numChannels > 2)
        {
            error = "'" + file.getFullPathName() + "' has " + juce::String(format.numChannels)
                    + " channels; only mono and stereo files can be processed";
            return false;
        }
        // Lives only for this call; the text it produces is what the render later applies to its
        // own processor.
        auto learner = makeRunProcessor();
        if (learner == nullptr)
        {
            error = "the processor could not be created";
            return false;
        }
        // The noise is learned under the same shown settings that prepareProcessor gives the
        // rendering processor.
        if (!setHostSettings(*learner, error))
            return false;
        const Renderer::Material material { format.numChannels, format.sampleRate, end - start };
        // The learner counts from 0, and the offset maps that into the stretch: with start at
        // 48000, a request at 512 reads from sample 48512.
        auto read = [&](juce::AudioBuffer<float>& block, juce::int64 at, int n) {
            return SampleScaling::read(reader, block, start + at, n);
        };
        profileText = NoiseProfile::learn(*learner, material, read, options.blockSize, error);
        // An empty text means failure. The reason in error is put behind the file's name, so the
        // old value must be read before the new one is assigned, as this expression does.
        if (profileText.isEmpty())
        {
            error = "no noise profile learned from '" + file.getFileName() + "': " + error;
            return false;
        }
        return true;
    }

    // Where the profile is to be saved: never onto one of the run's files.
    bool checkProfileTarget(const std::vector<juce::File>& taken, juce::String& error)
    {
        if (options.profileOut.isEmpty())
            return true;
        const auto target = resolve(options.profileOut);
        // Compared with sameFile rather than by name, so a link to one of these files is refused
        // too. This happens before any learning, so a bad name costs no processing time.
        for (const auto& f : taken)
            if (sameFile(target, f))
            {
                error = "the profile file '" + target.getFullPathName()
                        + "' is one of the run's audio or state files; choose another name for --save-profile";
                return false;
            }
        if (target.isDirectory())
        {
            error = "cannot write the profile '" + target.getFullPathName() + "': it is a folder";
            return false;
        }
        return checkTarget(target, error);
    }

    bool saveProfile(std::optional<PendingOutput>& pending, juce::String& error)
    {
        if (options.profileOut.isEmpty())
            return true;
        auto text = profileText;
        // A run without a profile asks the engine for what it holds after rendering. If there is
        // no engine, or its text is empty, there is nothing to save and the run fails before any
        // file is moved.
        if (auto* engine = engineOf(*processor); engine != nullptr && text.isEmpty())
            text = engine->stateText();
        if (text.isEmpty())
        {
            error = "there is no noise profile to save: give --learn-from, --learn-file or --profile";
            return false;
        }
        pending.emplace(resolve(options.profileOut));
        const auto file = pending->temporary.getFile();
        // Reading the file back shows a write that was cut short. The line end added here is
        // trimmed off again before the comparison, so the profile text itself must not end in
        // white space.
        if (!file.replaceWithText(text + "\n") || file.loadFileAsString().trimEnd() != text)
        {
            error = "writing the profile '" + pending->target.getFullPathName() + "' failed (is the disk full?)";
            return false;
        }
        return true;
    }

    // Standard input is kept in a temporary file first: a WAV's length is known only at its end.
    bool spoolInput(juce::String& error)
    {
        // Without this test the command would sit waiting for typed input.
        if (StandardInput::isTerminal())
        {
            error = "standard input is a terminal: send a WAV into it, or give IN a file name";
            return false;
        }
        // Held in a member because the reader goes on reading from this file during the render;
        // the file is deleted when the Command goes.
        spooled = std::make_unique<juce::TemporaryFile>(".wav");
        return StandardInput::copyTo(spooled->getFile(), error);
    }

    bool runFile()
    {
        juce::String error;
        // Asked before standard input is read, so a refused run does not first consume the pipe.
        if (toPipe && StandardOutputStream::isTerminal())
            return fail("standard output is a terminal: send it into a pipe or a file, or give OUT a file name");
        if (options.inputPath == STANDARD_STREAM && !spoolInput(error))
            return fail(error);
        // From here on piped input is an ordinary file with a known length, and the rest of the
        // run treats both kinds alike.
        const auto in = spooled != nullptr ? spooled->getFile() : resolve(options.inputPath);
        const auto out = resolve(options.outputPath);

        juce::String warning;
        auto reader = files.openForReading(in, error, &warning, nameOf(in));
        if (reader == nullptr)
            return fail(error);
        // None of these checks applies to standard output, for which out is merely a file called
        // "-" in the current folder.
        if (!toPipe)
        {
            if (sameFile(in, out))
                return fail("the output '" + out.getFullPathName() + "' is the input file; choose another output");
            if (out.isDirectory())
                return fail("cannot write '" + out.getFullPathName() + "': it is a folder");
            if (!checkTarget(out, error))
                return fail(error);
        }

        const auto format = AudioFiles::formatOf(*reader);
        if (format.numChannels > 2)
            return fail(nameOf(in) + " has " + juce::String(format.numChannels)
                        + " channels; only mono and stereo files can be processed");
        // Comes before prepareProfile because it settles whether the state brings a profile, which
        // in turn decides the settings of a processor made afterwards.
        if (!readState({ in }, { out }, error))
            return fail(error);
        // What the profile may not overwrite: the input, the output and both state files.
        std::vector<juce::File> taken { in, out };
        if (options.stateOut.isNotEmpty())
            taken.push_back(resolve(options.stateOut));
        if (options.stateIn.isNotEmpty())
            taken.push_back(resolve(options.stateIn));
        if (!checkProfileTarget(taken, error))
            return fail(error);
        if (!prepareProfile(in, *reader, error))
            return fail(error);

        // Held back until the checks above have passed, so that a run they refuse reports its
        // error alone.
        if (warning.isNotEmpty())
        {
            console.err(PREFIX + "warning: " + warning + "\n");
            warnings.add(warning);
        }

        // With OUT "-" nothing is written to this temporary file and it is not committed;
        // renderAndCommit goes to standard output instead.
        PendingOutput pending(out);
        const Renderer::Material material { format.numChannels, format.sampleRate, reader->lengthInSamples };
        // Captures the reader by reference, which is sound because the rendering ends before this
        // method returns.
        auto read = [&](juce::AudioBuffer<float>& block, juce::int64 start, int n) {
            return SampleScaling::read(*reader, block, start, n);
        };
        return renderAndCommit({ material, read, format, pending, {} });
    }

    bool runDemo()
    {
        const auto dir = options.demoDir.isEmpty() ? juce::File::getCurrentWorkingDirectory() : resolve(options.demoDir);
        juce::String error;
        // The temporary files are opened inside this folder, so it has to exist before the first
        // write.
        if (!dir.isDirectory() && !dir.createDirectory().wasOk())
            return fail("cannot create the folder '" + dir.getFullPathName() + "'");
        const SampleFormat format { DemoSignal::SAMPLE_RATE, 2, 24, false };
        PendingOutput noisyOut(dir.getChildFile("demo-bells-noisy.wav"));
        PendingOutput cleanOut(dir.getChildFile("demo-bells-denoised.wav"));
        // No inputs to protect in a demo, only the two files it makes.
        if (!readState({}, { noisyOut.target, cleanOut.target }, error))
            return fail(error);

        // The processed file is made from the noisy file as stored, so rendering that file
        // again gives the same result.
        juce::AudioBuffer<float> noisy;
        SampleFormat stored;
        // The read runs only if the write succeeded. Going through the stored file brings in the
        // rounding to 24 bits before the processor sees the samples.
        if (!files.writeAll(noisyOut.temporary.getFile(), DemoSignal::bellsInTapeHiss(DemoSignal::SAMPLE_RATE), format,
                            error)
            || !files.readAll(noisyOut.temporary.getFile(), noisy, stored, error))
            return fail(error);
        const Renderer::Material material { 2, DemoSignal::SAMPLE_RATE, noisy.getNumSamples() };
        auto read = [&](juce::AudioBuffer<float>& block, juce::int64 start, int n) {
            for (int c = 0; c < block.getNumChannels(); ++c)
                block.copyFrom(c, 0, noisy, c, (int) start, n);
            // The whole material is in memory, so a read cannot fail here.
            return true;
        };
        // The noisy file goes along uncommitted, so a failed render leaves neither demo file under
        // its final name.
        return renderAndCommit({ material, read, format, cleanOut, { &noisyOut } });
    }

    // One run: the material, where its samples come from, the processed output and the files
    // made before the rendering that are committed with it.
    struct Job
    {
        Renderer::Material material;
        Renderer::Source read;
        SampleFormat format;
        // Still owned by the caller, as are those in madeBefore; their temporary files are deleted
        // with them when the run fails.
        PendingOutput& processed;
        std::vector<PendingOutput*> madeBefore;
    };

    // Renders into the processed output's temporary file (or onto standard output), checks every
    // output, saves the state and only then moves the files onto their names.
    bool renderAndCommit(const Job& job)
    {
        juce::String error;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        // The file is opened before the processor is prepared, so a target that cannot be written
        // is reported without that work.
        if (!toPipe)
        {
            writer = files.openForWriting(job.processed.temporary.getFile(), job.processed.target, job.format, error);
            if (writer == nullptr)
                return fail(error);
        }
        if (!prepareProcessor(error))
            return fail(error);
        // Standard output takes the header only once nothing but the rendering can fail.
        if (toPipe)
            writer = files.openStandardOutput(job.format);

        Outcome outcome;
        if (!render(*writer, job.processed.target, job.material, job.read, outcome, error))
            return fail(error);
        writer.reset(); // finishes the file (headers) before it is checked

        // A copy, because state and profile are added to it, while the "wrote" lines at the end
        // name only the files in madeBefore.
        auto outputs = job.madeBefore;
        // Standard output cannot be opened again and read back, nor moved, so it stays out of the
        // list.
        if (!toPipe)
            outputs.push_back(&job.processed);
        for (auto* output : outputs)
            if (!checkWritten(*output, job.material, error))
                return fail(error);
        // Both stay empty unless asked for. They are declared at this level because the list below
        // keeps pointers to them until the last move.
        std::optional<PendingOutput> state, profile;
        if (!saveState(state, error) || !saveProfile(profile, error))
            return fail(error);
        if (state)
            outputs.push_back(&*state);
        if (profile)
            outputs.push_back(&*profile);
        // No target has been touched up to this point. The files made before go first, then the
        // audio, the state and the profile.
        for (auto* output : outputs)
            if (!commit(*output, error))
                return fail(error);
        for (auto* output : job.madeBefore)
            console.out("wrote " + output->target.getFullPathName() + "\n");
        report(job.processed.target, outcome);
        return true;
    }

    // An output file needs a folder that exists; whether it can be written shows when it is opened.
    static bool checkTarget(const juce::File& out, juce::String& error)
    {
        if (!out.getParentDirectory().isDirectory())
        {
            error = "cannot write '" + out.getFullPathName() + "': the folder does not exist";
            return false;
        }
        return true;
    }

    // Reads the state to start from and checks where the state is to be saved: never onto one
    // of the run's audio files, under whatever name.
    bool readState(const std::vector<juce::File>& inputs, const std::vector<juce::File>& outputs,
                   juce::String& error)
    {
        // The edition is checked only after a successful read, since the tag comes out of the
        // block just filled. Whichever step fails leaves its own message in error.
        if (options.stateIn.isNotEmpty()
            && !(StateFile::read(resolve(options.stateIn), stateBlock, error) && stateOfThisEdition(error)))
            return false;
        // Must follow the edition check, or a state that is about to be refused could still supply
        // a profile.
        takeProfileOfState();
        if (options.stateOut.isEmpty())
            return true;

        const auto target = resolve(options.stateOut);
        // Returns false, so each case below can name the clash and leave in one statement.
        auto refuse = [&](const char* what) {
            error = "the state file '" + target.getFullPathName() + "' is " + what
                    + "; choose another name for --save-state";
            return false;
        };
        for (const auto& in : inputs)
            if (sameFile(target, in))
                return refuse("the input file");
        for (const auto& out : outputs)
            if (sameFile(target, out))
                return refuse("the output file");
        if (target.isDirectory())
        {
            error = "cannot write state '" + target.getFullPathName() + "': it is a folder";
            return false;
        }
        return checkTarget(target, error);
    }

    // The processor would quietly ignore a state of another edition, as a plug-in does; on the
    // command line that would render with the defaults instead of what the user saved.
    bool stateOfThisEdition(juce::String& error) const
    {
        // Refuses only a tag known to belong to another edition; one that matches no edition
        // passes this check.
        const auto tag = StateFile::rootTag(stateBlock);
        for (const auto* edition : denoise::editions())
            if (edition != options.edition && edition->stateType == tag)
            {
                error = "'" + resolve(options.stateIn).getFullPathName() + "' is a state of " + edition->name
                        + "; render it with --edition " + edition->id;
                return false;
            }
        return true;
    }

    // A state's profile serves the run as a profile file would, unless the run names its own.
    void takeProfileOfState()
    {
        // Nothing to take without a state, and a profile named in the options has priority. An
        // empty factory is left for prepareProcessor to report.
        if (stateBlock.isEmpty() || options.usesProfile() || !makeProcessor)
            return;
        // A throwaway processor reads the profile out of the state. It gets the settings as given,
        // without the split into shown and held ones, because no sound is rendered with it.
        if (auto probe = makeProcessor(*options.edition, options.engineValues))
            profileText = NoiseProfile::ofState(*probe, stateBlock);
        // Once this is true, settings() switches the mode and render adds the warm-up, just as for
        // a profile given by option.
        profileFromState = profileText.isNotEmpty();
    }

    // The processor as a host sets it up: created, its stored state handed back, then the
    // parameters the user asked for.
    bool prepareProcessor(juce::String& error)
    {
        processor = makeRunProcessor();
        if (processor == nullptr)
        {
            error = "the processor could not be created";
            return false;
        }
        // The state goes in first so that the options set after it override what it holds.
        if (!stateBlock.isEmpty())
            StateFile::restore(*processor, stateBlock);
        // An option that was not given is not set at all, which leaves the value from the state or
        // the processor's default.
        if (options.reduction && !setHostParameter(*processor, RenderOptions::REDUCTION.id, *options.reduction, error))
            return false;
        if (options.sensitivity && !setHostParameter(*processor, RenderOptions::SENSITIVITY.id, *options.sensitivity, error))
            return false;
        // Only ever switches the bypass on; without the option the parameter is left alone.
        if (options.bypass && !setHostParameter(*processor, RenderOptions::BYPASS.id, 1.0, error))
            return false;
        if (!setHostSettings(*processor, error))
            return false;
        if (options.listen && !NoiseProfile::listen(*processor, error))
            return false;
        if (profileText.isNotEmpty() && !NoiseProfile::apply(*processor, profileText, error))
        {
            // The message from apply continues a sentence that begins with the file's name. A
            // profile that was learned or came with the state has no such file, so its message
            // stays as it is.
            if (options.profileIn.isNotEmpty())
                error = "'" + resolve(options.profileIn).getFullPathName() + "' is " + error;
            return false;
        }
        return true;
    }

    bool render(juce::AudioFormatWriter& writer, const juce::File& target, const Renderer::Material& opening,
                const Renderer::Source& read, Outcome& outcome, juce::String& error)
    {
        // A render with a profile starts primed too, so that it reduces from the first sample.
        auto material = opening;
        // At 48000 Hz the 2 s come to 96000 samples. Only the copy is changed, and its length
        // stays the same, so the finished file is still compared with the length of the input.
        if (options.warmUp || usesProfile())
            material.warmUp = (juce::int64) std::llround(WARM_UP_S * material.sampleRate);

        Renderer renderer(*processor, options.blockSize);
        // The bar is for terminals only and gives way to a progress callback. Its second condition
        // is the duration in seconds: 480000 samples at 48000 Hz count as 10.
        Progress progress(!console.progress
                              && Progress::wanted(console.errIsTerminal, (double) material.length / material.sampleRate),
                          console.err);

        // They record why a callback returned false, since the renderer sees only that it did. Set
        // inside the job and read after it has ended.
        bool stopped = false, writeFailed = false;
        auto source = [&](juce::AudioBuffer<float>& block, juce::int64 start, int n) {
            // Asked before each block is read, so a stop takes effect at the next request for
            // input.
            if (console.interrupted && console.interrupted())
            {
                stopped = true;
                return false;
            }
            // Leaves stopped unset, so the message for a failed read is the renderer's own.
            if (!read(block, start, n))
                return false;
            outcome.input.add(block, 0, n);
            return true;
        };
        // Only n samples from offset on are output, so levels and file cover the same samples and
        // not the rest of the block.
        auto sink = [&](const juce::AudioBuffer<float>& block, int offset, int n) {
            outcome.output.add(block, offset, n);
            writeFailed = !SampleScaling::write(writer, block, offset, n);
            return !writeFailed;
        };
        auto job = [&] {
            // The plain read is handed over next to source: what the renderer fetches through it
            // is neither metered nor interrupted.
            outcome.result = renderer.render(
                material, source, sink,
                [&](juce::int64 done, juce::int64 total) {
                    // A total of 0 counts as finished, which avoids a division by zero.
                    if (console.progress)
                        console.progress(total > 0 ? (double) done / (double) total : 1.0);
                    else
                        progress.update(done, total);
                },
                read);
        };

        const double start = juce::Time::getMillisecondCounterHiRes();
        // Either way the job has ended by the next line, since an AudioThread returns only then;
        // the results can be read without a lock.
        if (audioThread)
            audioThread(job);
        else
            job();
        outcome.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        progress.finish();

        outcome.audioSeconds = (double) material.length / material.sampleRate;
        outcome.sampleRate = material.sampleRate;
        outcome.numChannels = material.numChannels;
        if (!outcome.result.ok)
        {
            // The causes known here come first because they name what happened outside the
            // renderer; its own message serves for the rest.
            if (stopped)
                error = "interrupted; nothing was written";
            else if (writeFailed)
                error = writingFailed(target);
            else
                error = outcome.result.error;
            return false;
        }
        // A note and not a failure: the alignment uses the first latency throughout, so the file
        // keeps its length.
        if (outcome.result.latencyChanged)
            console.err(PREFIX + "note: the processor's latency changed from " + juce::String(outcome.result.latency)
                        + " to " + juce::String(outcome.result.finalLatency)
                        + " samples during the run; the output stays aligned to " + juce::String(outcome.result.latency)
                        + "\n");
        return true;
    }

    // A full disk or a failed header write shows only in the finished file.
    bool checkWritten(PendingOutput& pending, const Renderer::Material& material, juce::String& error)
    {
        juce::String ignored;
        auto check = files.openForReading(pending.temporary.getFile(), ignored);
        // The file must hold as many samples per channel as the material: 10 s at 48000 Hz must
        // read back as 480000, and one that stops at 479000 fails. The reader's own message is
        // dropped in favour of one about writing.
        if (check == nullptr || check->lengthInSamples != material.length
            || (int) check->numChannels != material.numChannels)
        {
            error = writingFailed(pending.target);
            return false;
        }
        return true;
    }

    juce::String writingFailed(const juce::File& target) const
    {
        if (toPipe)
            return "writing to standard output failed (was the pipe closed, or is the disk full?)";
        return "writing '" + target.getFullPathName() + "' failed (is the disk full?)";
    }

    // Writes the state beside its target, to be committed with the audio.
    bool saveState(std::optional<PendingOutput>& pending, juce::String& error)
    {
        if (options.stateOut.isEmpty())
            return true;
        // Filling the optional is also what tells renderAndCommit that there is a state file to
        // move. The state is taken from the processor after the render.
        pending.emplace(resolve(options.stateOut));
        return StateFile::write(*processor, pending->temporary.getFile(), pending->target, error);
    }

    static bool commit(PendingOutput& pending, juce::String& error)
    {
        // Has to come before the move, while the new file still has its temporary name and the old
        // one still has the mode to copy.
        prepareReplacement(pending.target, pending.temporary.getFile());
        if (pending.temporary.overwriteTargetFileWithTemporary())
            return true;
        error = "cannot replace '" + pending.target.getFullPathName() + "'";
        return false;
    }

    void report(const juce::File& out, const Outcome& o)
    {
        // Seconds of audio per second of run time: 30 s rendered in 1.5 s give 20. A run too short
        // to measure gives 0, which the text line shows as "-".
        const double speed = o.seconds > 0.0 ? o.audioSeconds / o.seconds : 0.0;
        if (options.json)
            return console.out(summaryJson(out, o, speed) + "\n");
        console.out((toPipe ? juce::String("stdout") : out.getFileName()) + ": " + juce::String(o.audioSeconds, 1) + " s, "
                    + juce::String(o.sampleRate, 0) + " Hz, " + (o.numChannels == 1 ? "mono" : "stereo")
                    + "; in RMS " + LevelMeter::describe(o.input.rmsDb()) + ", peak "
                    + LevelMeter::describe(o.input.peakDb()) + "; out RMS " + LevelMeter::describe(o.output.rmsDb())
                    + ", peak " + LevelMeter::describe(o.output.peakDb()) + "; latency "
                    + juce::String(o.result.latency) + " samples; speed "
                    + (speed > 0.0 ? juce::String(speed, 1) : juce::String("-")) + " s of audio per s\n");
    }

    juce::String summaryJson(const juce::File& out, const Outcome& o, double speed) const
    {
        // Rounds to two decimals: -12.3456 becomes -12.35. A level that is not finite, as silence
        // gives in decibels, becomes null, since JSON has no infinity.
        auto level = [](double db) { return std::isfinite(db) ? juce::var(std::round(db * 100.0) / 100.0) : juce::var(); };
        auto* j = new juce::DynamicObject();
        j->setProperty("input", inputPath());
        j->setProperty("output", toPipe ? STANDARD_STREAM : out.getFullPathName());
        j->setProperty("ok", true);
        j->setProperty("seconds", o.audioSeconds);
        j->setProperty("sampleRate", o.sampleRate);
        j->setProperty("channels", o.numChannels);
        j->setProperty("inRmsDb", level(o.input.rmsDb()));
        j->setProperty("inPeakDb", level(o.input.peakDb()));
        j->setProperty("outRmsDb", level(o.output.rmsDb()));
        j->setProperty("outPeakDb", level(o.output.peakDb()));
        j->setProperty("latency", o.result.latency);
        j->setProperty("speed", std::round(speed * 10.0) / 10.0);
        j->setProperty("profile", usesProfile());
        j->setProperty("warnings", warningsJson());
        return juce::JSON::toString(juce::var(j), true);
    }

    const RenderOptions& options;
    const ProcessorFactory& makeProcessor;
    const Console& console;
    const AudioThread& audioThread;
    const bool toPipe; // OUT is standard output

    AudioFiles files;
    // Empty when no state was loaded; the methods that use it test for that.
    juce::MemoryBlock stateBlock;
    // Empty means no profile. Comes from the loaded state, a profile file or learnFrom, and is
    // settled before prepareProcessor.
    juce::String profileText;
    bool profileFromState = false;
    juce::StringArray warnings;                   // the one-line warnings of the run, also in the JSON summary
    std::unique_ptr<juce::TemporaryFile> spooled; // the copy of standard input, when IN is "-"
    // Set by fail, read by failureJson.
    juce::String lastError;
    // Null until prepareProcessor has run. Kept after the render because the state and, without a
    // profile text, the saved profile are read from it.
    std::unique_ptr<juce::AudioProcessor> processor;
};

} // namespace

int runRenderCommand(const RenderOptions& options, const ProcessorFactory& makeProcessor, const Console& console,
                     const AudioThread& audioThread)
{
    return Command(options, makeProcessor, console, audioThread).run();
}

int runCommandLine(const juce::StringArray& args, const ProcessorFactory& makeProcessor, const Console& console,
                   const AudioThread& audioThread)
{
    // Errors in the command line end here with status 2, apart from the 1 of a run that failed, so
    // a script can tell them apart.
    const auto parsed = parseOptions(args);
    if (!parsed.ok)
    {
        console.err(PREFIX + "error: " + parsed.error + "\n");
        return 2;
    }
    if (parsed.options.help)
    {
        console.out(usageText(*parsed.options.edition));
        return 0;
    }
    // Tested before the single-run cases, since a batch writes into a folder and has no single OUT
    // to compare with "-".
    if (parsed.options.batch())
        return runBatch(parsed.options, makeProcessor, console);
    if (parsed.options.outputPath == STANDARD_STREAM)
    {
        // Standard output carries the audio: every word goes to stderr.
        auto words = console;
        // Only out is redirected in this copy; interruption and progress work as before. It lives
        // until the run returns, as the Command keeps a reference to it.
        words.out = console.err;
        return runRenderCommand(parsed.options, makeProcessor, words, audioThread);
    }
    return runRenderCommand(parsed.options, makeProcessor, console, audioThread);
}

} // namespace qiro::render
