/*
 * Renders a list of inputs into one folder on several threads and sums up the outcome. runBatch
 * expands the inputs with batchInputs, marks name clashes with plan, then starts workers that
 * claim entries through an atomic counter and hand them to runRenderCommand. The workers speak
 * through one BatchConsole, whose mutex guards the progress bar's state and the writes made
 * through it. The workers must be joined before the entries, counters and console they refer to go
 * out of scope.
 */
#include "BatchRun.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace qiro::render
{
namespace
{

const juce::String PREFIX = "varn-render: ";

// The extension alone decides, in either letter case, so take.WAV counts; the contents are not
// looked at here.
bool isAudioFile(const juce::File& f)
{
    return f.hasFileExtension("wav;aif;aiff;flac");
}

// Every file's words pass through one lock, so lines from parallel files never mix; on a
// terminal one line at the bottom shows the files done and the share of the file started last.
class BatchConsole
{
public:
    BatchConsole(const Console& c, int total) : console(c), totalFiles(total) {}

    // The file just started becomes the one whose share the bar shows.
    Console forFile(const juce::String& name)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            currentName = name;
            currentPercent = 0;
        }
        Console c;
        // The callbacks hold a pointer to this object, so the returned console must not be used
        // once it is gone.
        c.out = [this](const juce::String& text) { say(console.out, text); };
        c.err = [this](const juce::String& text) { say(console.err, text); };
        c.errIsTerminal = false;
        c.interrupted = console.interrupted;
        if (console.errIsTerminal)
            c.progress = [this, name](double share) { show(name, share); };
        return c;
    }

    void fileEnded()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++done;
        drawBar();
    }

    void finish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        clearBar();
    }

private:
    void say(const std::function<void(const juce::String&)>& to, const juce::String& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The bar is cleared even for text bound for standard output, since both streams may share
        // one terminal. The text should end its own line: the redrawn bar starts with a carriage
        // return and an erase, which would wipe an unfinished one.
        clearBar();
        to(text);
        drawBar();
    }

    void show(const juce::String& name, double share)
    {
        const int percent = (int) (share * 100.0);
        std::lock_guard<std::mutex> lock(mutex);
        // Shares from files other than the last started are dropped, and so is a repeated whole
        // percent: 0.374 and 0.379 both give 37, so the second draws nothing.
        if (name != currentName || percent == currentPercent)
            return;
        currentPercent = percent;
        drawBar();
    }

    // Neither this nor clearBar locks: the caller already holds the mutex, which is not recursive.
    void drawBar()
    {
        if (!console.errIsTerminal)
            return;
        auto line = juce::String(done) + "/" + juce::String(totalFiles) + " files";
        if (currentName.isNotEmpty() && done < totalFiles)
            line << "; " << currentName << " " << currentPercent << "%";
        console.err("\r\x1b[K" + line);
        barShown = true;
    }

    void clearBar()
    {
        if (barShown)
            console.err("\r\x1b[K");
        barShown = false;
    }

    const Console& console;
    const int totalFiles;
    std::mutex mutex;
    int done = 0; // under mutex, as are the rest
    juce::String currentName;
    int currentPercent = 0;
    bool barShown = false;
};

// A refused input stays in the list, so that it is reported and counted as failed rather than
// dropped.
struct Entry
{
    juce::File input;
    juce::String refusal; // why it is not rendered at all (two inputs for one output)
};

std::vector<Entry> plan(const juce::Array<juce::File>& inputs)
{
    std::vector<Entry> entries;
    juce::StringArray names;
    for (const auto& in : inputs)
    {
        Entry e { in, {} };
        const auto name = in.getFileName();
        // Case is ignored, since some file systems take Kick.wav and kick.wav for one file. The
        // first input keeps the name: of a/Kick.wav, b/kick.wav and c/kick.wav the last two are
        // refused. Kick.wav and Kick.aif do not clash.
        if (names.contains(name, true))
            e.refusal = "'" + in.getFullPathName() + "' would be written to the same output as another input named "
                        + name + "; skipped";
        names.add(name);
        entries.push_back(e);
    }
    return entries;
}

} // namespace

juce::Array<juce::File> batchInputs(const juce::StringArray& inputs)
{
    juce::Array<juce::File> files;
    for (const auto& path : inputs)
    {
        const auto f = juce::File::getCurrentWorkingDirectory().getChildFile(path);
        if (!f.isDirectory())
        {
            // A path that is not a folder goes in unchecked, whatever its extension; its own run
            // has to judge it.
            files.add(f);
            continue;
        }
        auto children = f.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        // The directory scan promises no order.
        children.sort();
        for (const auto& child : children)
            if (isAudioFile(child) && !child.isHidden())
                files.add(child);
    }
    return files;
}

int runBatch(const RenderOptions& options, const ProcessorFactory& makeProcessor, const Console& console)
{
    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile(options.outputDir);
    if (!outDir.isDirectory() && !outDir.createDirectory().wasOk())
    {
        console.err(PREFIX + "error: cannot create the folder '" + outDir.getFullPathName() + "'\n");
        return 1;
    }
    const auto entries = plan(batchInputs(options.inputs));
    // This has to precede the job limit, whose upper bound would otherwise be zero, below its
    // lower bound of one.
    if (entries.empty())
    {
        console.err(PREFIX + "error: no WAV, AIFF or FLAC files in the folders given\n");
        return 1;
    }

    // With jobs at 0, 8 cores and 3 files this gives 3 threads; more would find no work.
    const int jobs = juce::jlimit(1, (int) entries.size(),
                                  options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());
    BatchConsole shared(console, (int) entries.size());
    std::atomic<int> next { 0 }, failed { 0 };

    // Each file is a run of its own with its own processor, on a worker thread that acts as
    // its audio thread; nothing is shared between files but the console. The processors' timers
    // are not served meanwhile: an offline render with fixed settings needs none of their work.
    auto work = [&] {
        // The atomic increment gives an index to one worker only; a worker ends when it draws one
        // past the last entry.
        for (int i = next++; i < (int) entries.size(); i = next++)
        {
            const auto& e = entries[(size_t) i];
            auto fileConsole = shared.forFile(e.input.getFileName());
            int status = 1;
            if (e.refusal.isNotEmpty())
                fileConsole.err(PREFIX + "error: " + e.refusal + "\n");
            else
            {
                // A copy for this file, because the other workers read the same options while the
                // paths differ.
                auto fileOptions = options;
                fileOptions.inputPath = e.input.getFullPathName();
                fileOptions.outputPath = outDir.getChildFile(e.input.getFileName()).getFullPathName();
                status = runRenderCommand(fileOptions, makeProcessor, fileConsole);
            }
            if (status != 0)
                ++failed;
            shared.fileEnded();
        }
    };

    const double start = juce::Time::getMillisecondCounterHiRes();
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back(work);
    for (auto& w : workers)
        w.join();
    shared.finish();
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    const int total = (int) entries.size();
    // The joins above make the failure count final. As an example of the rate, 30 files in 45 s
    // give 40.0 files per minute. With JSON output the line goes to the error stream, which keeps
    // it out of the results.
    const auto line = juce::String(total) + " files: " + juce::String(total - failed) + " done, "
                      + juce::String(failed.load()) + " failed; " + juce::String(seconds, 1) + " s with " + juce::String(jobs)
                      + (jobs == 1 ? " job" : " jobs") + ", "
                      + juce::String(seconds > 0.0 ? total * 60.0 / seconds : 0.0, 1) + " files per minute\n";
    (options.json ? console.err : console.out)(line);
    return failed > 0 ? 1 : 0;
}

} // namespace qiro::render
