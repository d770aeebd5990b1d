// No run may leave the user with less than they had: the state is never written over the audio,
// a failed write keeps the previous file, and a replaced file keeps its permissions.

#include "CommandTest.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace qiro::render
{
namespace
{

using test::CommandTest;

// Returns only the permission bits, with the file type masked off, or -1 when the file can't be
// examined, which equals no real mode and so fails the comparison.
int permissionsOf(const juce::File& f)
{
    struct stat s = {};
    return stat(f.getFullPathName().toRawUTF8(), &s) == 0 ? (int) (s.st_mode & 07777) : -1;
}

// One command line whose state path names a file the same run reads or writes, and the words its
// error must contain.
struct StateClashCase
{
    const char* name;
    const char* line;
    const char* errorContains;
};

class StateClash : public CommandTest, public testing::WithParamInterface<StateClashCase>
{
};

TEST_P(StateClash, StateIsNeverWrittenOverTheAudio)
{
    writeInput("in.wav", { 48000.0, 1, 16, false }, 3000);
    ASSERT_TRUE(dir.getChildFile("out.wav").replaceWithText("precious"));
    // The same two files get further names. The hard link is the difficult one: it is a directory
    // entry of its own, so resolving links in its path doesn't lead to in.wav, and only the
    // identity of the file itself gives it away.
    ASSERT_TRUE(dir.getChildFile("in.wav").createSymbolicLink(dir.getChildFile("in-link.wav"), false));
    ASSERT_TRUE(dir.getChildFile("out.wav").createSymbolicLink(dir.getChildFile("out-link.wav"), false));
    ASSERT_EQ(link(dir.getChildFile("in.wav").getFullPathName().toRawUTF8(),
                   dir.getChildFile("in-hard.wav").getFullPathName().toRawUTF8()),
              0);
    juce::MemoryBlock inputBefore;
    ASSERT_TRUE(dir.getChildFile("in.wav").loadFileAsData(inputBefore));
    // Listed once all names exist, so that equality after the run also proves that no temporary
    // file was left behind.
    const auto before = filesInDir();

    EXPECT_EQ(run(GetParam().line), 1);
    EXPECT_TRUE(err.contains(GetParam().errorContains)) << err;
    EXPECT_TRUE(err.contains("--save-state")) << err;
    juce::MemoryBlock inputAfter;
    ASSERT_TRUE(dir.getChildFile("in.wav").loadFileAsData(inputAfter));
    EXPECT_TRUE(inputAfter == inputBefore);
    EXPECT_EQ(dir.getChildFile("out.wav").loadFileAsString(), "precious");
    EXPECT_EQ(filesInDir(), before);
}

// In the demo case the command names no output at all: the clash is with a file the demo itself
// would write into the directory. As the listing must stay the same, the refusal has to come
// before the first demo file is created.
INSTANTIATE_TEST_SUITE_P(
    Clashes, StateClash,
    testing::Values(StateClashCase { "Input", "in.wav out.wav --save-state in.wav", "is the input file" },
                    StateClashCase { "InputBySymlink", "in.wav out.wav --save-state in-link.wav", "is the input file" },
                    StateClashCase { "InputByHardLink", "in.wav out.wav --save-state in-hard.wav", "is the input file" },
                    StateClashCase { "InputByOtherPath", "in.wav out.wav --save-state ./sub/../in.wav",
                                     "is the input file" },
                    StateClashCase { "Output", "in.wav out.wav --save-state out.wav", "is the output file" },
                    StateClashCase { "OutputBySymlink", "in.wav out.wav --save-state out-link.wav",
                                     "is the output file" },
                    StateClashCase { "DemoOutput", "--demo . --save-state demo-bells-noisy.wav", "is the output file" }),
    [](const auto& p) { return std::string(p.param.name); });

// While it lives, no file this process writes can grow past `bytes`: a write past it fails (as
// on a full disk) instead of the signal that would end the process. Works for root as well.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit is lowered, so there is no moment at which a long
    // write could end the process; with it ignored, such a write returns an error instead.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the current limits and lowers only the soft one. The hard limit stays as it
        // was, which lets the destructor raise the soft limit again without special rights.
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit goes back up while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

    // A copy would restore the limit and the handler a second time, possibly while another object
    // still relies on them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler)(int) = SIG_DFL;
};

// The limit is in bytes and applies to each file separately; fileNamed is the one that outgrows it
// and must appear in the error.
struct DiskFullCase
{
    const char* name;
    int inputSamples;
    int statePadding;
    rlim_t limit;
    const char* fileNamed;
};

class DiskFull : public CommandTest, public testing::WithParamInterface<DiskFullCase>
{
};

TEST_P(DiskFull, FailsNamingTheFileAndKeepsThePreviousFiles)
{
    const auto c = GetParam();
    writeInput("in.wav", { 48000.0, 1, 16, false }, c.inputSamples);
    ASSERT_TRUE(dir.getChildFile("out.wav").replaceWithText("precious audio"));
    ASSERT_TRUE(dir.getChildFile("prev.state").replaceWithText("precious state"));
    // The lambda captures the case by value and runs later, when the command asks for its
    // processor. The padding makes the saved state as large as the case needs.
    factory = [c](const denoise::Edition&, const EngineValues&) {
        auto p = std::make_unique<test::FakeProcessor>();
        p->statePadding = c.statePadding;
        return p;
    };
    const auto before = filesInDir();

    int status = 0;
    {
        // The limit covers the run alone, and the inner scope lifts it before the checks, whose
        // own output may go to a file.
        FileSizeLimit full(c.limit);
        status = run("in.wav out.wav --save-state prev.state");
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains(dir.getChildFile(c.fileNamed).getFullPathName())) << err;
    // The first line break must be the last character, so the message is exactly one line. An
    // empty message would also pass, with -1 on both sides, but the check before it rules that
    // out.
    EXPECT_EQ(err.indexOfChar('\n'), err.length() - 1) << "one line: " << err;
    EXPECT_EQ(dir.getChildFile("out.wav").loadFileAsString(), "precious audio");
    EXPECT_EQ(dir.getChildFile("prev.state").loadFileAsString(), "precious state");
    EXPECT_EQ(filesInDir(), before);
}

// 48000 samples of 16 bits take 96000 bytes, well over 16384. In the second case the audio needs
// only some 200 bytes and fits, while the state does not; out.wav must keep its old text even so,
// which means that neither file may be replaced until both are written.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskFull,
    testing::Values(DiskFullCase { "AudioDoesNotFit", 48000, 0, 16384, "out.wav" },
                    DiskFullCase { "StateDoesNotFit", 100, 100000, 16384, "prev.state" }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CommandTest, ReplacedFilesKeepTheirPermissions)
{
    writeInput("in.wav", { 48000.0, 1, 16, false }, 3000);
    // The first run creates both files; their permissions are then changed, and the second run has
    // to carry them over to the files that replace them.
    ASSERT_EQ(run("in.wav out.wav --save-state s.state"), 0) << err;
    const auto output = dir.getChildFile("out.wav"), state = dir.getChildFile("s.state");
    // The two modes differ from each other, so a mode carried over from the wrong file would be
    // noticed.
    ASSERT_EQ(chmod(output.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_EQ(chmod(state.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_EQ(run("in.wav out.wav --save-state s.state --reduction 20"), 0) << err;
    EXPECT_EQ(permissionsOf(output), 0640);
    EXPECT_EQ(permissionsOf(state), 0600);
}

} // namespace
} // namespace qiro::render
