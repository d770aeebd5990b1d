// The renderer with the product's own processor: engine settings, noise profiles, warm-up,
// batches, JSON and presets.
#include "CommandTest.h"
#include "SameSamples.h"
#include "EngineEdition.h"
#include "HostParameters.h"
#include "StateFile.h"
#include "VstPreset.h"

#include "Shared/vst3/QiroShell/ShellProcessor.h"
#include "denoise/Edition.h"
#include "denoise/engine/Settings.h"

#include <cmath>

namespace qiro::render
{
namespace
{

constexpr double FS = 48000.0;
constexpr double NOISE_S = 3.0; // the opening that is noise alone
constexpr double TOTAL_S = 5.0;

// Level in dB of the mean square over all channels from fromS up to but not including toS; a
// constant 0.1 gives -20 dB. An end past the buffer is pulled back to it, but the start is not, so
// the stretch must begin inside the audio and hold at least one sample. The 1e-30 makes silence
// read -300 dB instead of minus infinity.
double rmsDb(const juce::AudioBuffer<float>& b, double fromS, double toS)
{
    const int from = (int) (fromS * FS), to = juce::jmin(b.getNumSamples(), (int) (toS * FS));
    double sum = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = from; i < to; ++i)
            sum += (double) b.getSample(c, i) * b.getSample(c, i);
    return 10.0 * std::log10(sum / ((to - from) * b.getNumChannels()) + 1e-30);
}

using test::identical;

// Replaces the base fixture's fake processor with the real one, so the levels and samples checked
// below come from the engine itself.
class EngineRender : public test::CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // Builds through makeEditionProcessor in every case, whereas the program's main takes the
        // plug-in's own entry for the default edition when no engine value is given.
        factory = [](const denoise::Edition& edition, const EngineValues& values) { return makeEditionProcessor(edition, values); };
    }

    // Hiss alone for NOISE_S seconds, then a tone over it.
    void writeNoisy(const juce::String& name, int seed = 5, double seconds = TOTAL_S)
    {
        // The same seed writes the same file again; another seed gives different hiss at the same
        // level.
        juce::Random random(seed);
        juce::AudioBuffer<float> b(1, (int) (seconds * FS));
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            // Uniform hiss within ±0.05 has an RMS of about 0.029, or -31 dB. The tone's RMS is
            // about 0.21, or -13.5 dB, so from 3 s on the level measured is nearly all tone.
            float x = (random.nextFloat() - 0.5f) * 0.1f;
            // The tone starts at sample 144000, so a file of 3 s or less is hiss alone.
            if (i >= NOISE_S * FS)
                x += 0.3f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / FS);
            b.setSample(0, i, x);
        }
        juce::String error;
        // Stored as 32-bit float, so the file keeps the samples without rounding. A failed write
        // returns from this helper only; the test that called it goes on.
        ASSERT_TRUE(files.writeAll(dir.getChildFile(name), b, { FS, 1, 32, true }, error)) << error;
    }

    // How far the opening's hiss was lowered over [fromS, toS).
    double loweredBy(const juce::String& output, double fromS, double toS)
    {
        // Positive when the output is quieter: -31 dB in and -43 dB out gives 12. The input is
        // always in.wav, and both files are measured over the same times, so the output has to
        // line up with it.
        return rmsDb(read("in.wav", nullptr), fromS, toS) - rmsDb(read(output, nullptr), fromS, toS);
    }
};

TEST_F(EngineRender, WithoutNewOptionsTheOutputIsThePluginsAndTheTableDefaultsAreTheEditions)
{
    writeNoisy("in.wav");
    ASSERT_EQ(run("in.wav plain.wav"), 0) << err;
    // Every engine setting the renderer opens, given at the value the edition uses.
    ASSERT_EQ(run("in.wav same.wav --quality balanced --smoothing 50 --release 120 --tilt 0 --mix 100 --out 0"), 0)
        << err;
    EXPECT_TRUE(identical(read("plain.wav", nullptr), read("same.wav", nullptr)));

    // The comparison above would also pass if the options had no effect, so a different quality
    // must change the samples.
    ASSERT_EQ(run("in.wav fine.wav --quality fine"), 0) << err;
    EXPECT_FALSE(identical(read("plain.wav", nullptr), read("fine.wav", nullptr)));
    EXPECT_TRUE(out.contains("latency 4096 samples")) << out;
}

TEST_F(EngineRender, OutAndMixActOnTheOutput)
{
    writeNoisy("in.wav");
    ASSERT_EQ(run("in.wav plain.wav"), 0) << err;
    ASSERT_EQ(run("in.wav louder.wav --out 6"), 0) << err;
    ASSERT_EQ(run("in.wav dry.wav --mix 0"), 0) << err;
    // Both are measured where the tone dominates, so a plain 6 dB of gain shows as 6 dB of level.
    EXPECT_NEAR(rmsDb(read("louder.wav", nullptr), 3.5, 5.0) - rmsDb(read("plain.wav", nullptr), 3.5, 5.0), 6.0, 0.1);
    // Hiss alone is where the reduction would show; with the mix at 0 it must come out at the
    // input's level.
    EXPECT_NEAR(loweredBy("dry.wav", 0.5, 3.0), 0.0, 0.1);
}

TEST_F(EngineRender, ListenWritesWhatIsRemoved)
{
    writeNoisy("in.wav");
    // Both runs take the same options apart from --listen, so their outputs are the two parts of
    // one and the same reduction.
    ASSERT_EQ(run("in.wav kept.wav --warm-up"), 0) << err;
    ASSERT_EQ(run("in.wav removed.wav --warm-up --listen"), 0) << err;
    const auto in = read("in.wav", nullptr), kept = read("kept.wav", nullptr), removed = read("removed.wav", nullptr);
    // What is kept and what is removed add up to the input.
    juce::AudioBuffer<float> sum(kept);
    // Kept plus removed minus the input leaves only the error, which has to stay 40 dB under the
    // input, that is below a hundredth of its amplitude.
    sum.addFrom(0, 0, removed, 0, 0, sum.getNumSamples());
    sum.addFrom(0, 0, in, 0, 0, sum.getNumSamples(), -1.0f);
    EXPECT_LT(rmsDb(sum, 0.0, TOTAL_S), rmsDb(in, 0.0, TOTAL_S) - 40.0);
    // In the hiss alone all but a quarter (12 dB) is removed: 2.5 dB below the input.
    EXPECT_NEAR(rmsDb(in, 0.5, NOISE_S) - rmsDb(removed, 0.5, NOISE_S), 2.5, 1.0);
}

TEST_F(EngineRender, LearnedProfileReducesByTheReductionFromTheFirstSample)
{
    writeNoisy("in.wav");
    ASSERT_EQ(run("in.wav out.wav --learn-from 0:2.5 --save-profile hiss.prof"), 0) << err;
    // The first 0.1 s is checked by itself because a slow start would hardly show in the average
    // over the 3 s below.
    EXPECT_NEAR(loweredBy("out.wav", 0.0, 0.1), 12.0, 3.0);
    EXPECT_NEAR(loweredBy("out.wav", 0.0, NOISE_S), 12.0, 3.0);
    // The tone is kept.
    EXPECT_NEAR(loweredBy("out.wav", 3.5, TOTAL_S), 0.0, 0.5);

    // The saved profile renders the same again, on its own or after a learn from another file.
    ASSERT_EQ(run("in.wav again.wav --profile hiss.prof"), 0) << err;
    EXPECT_TRUE(identical(read("out.wav", nullptr), read("again.wav", nullptr)));
    const auto text = dir.getChildFile("hiss.prof").loadFileAsString();
    EXPECT_TRUE(text.startsWith("qiroprof1 48000.00 "));
    // The tag and the rate are two of the tokens, which leaves 2049 for the rest. Trimming keeps a
    // space at the end from counting as one more.
    EXPECT_EQ(juce::StringArray::fromTokens(text.trimEnd(), " ", "").size(), 2051);

    // Another seed, so the profile comes from hiss that is not sample for sample that of in.wav;
    // at 2 s the file ends before the tone would start.
    writeNoisy("hiss-only.wav", 6, 2.0);
    ASSERT_EQ(run("in.wav other.wav --learn-file hiss-only.wav --reduction 20"), 0) << err;
    EXPECT_NEAR(loweredBy("other.wav", 0.0, 0.1), 20.0, 4.0);
}

TEST_F(EngineRender, StateWithAProfileRendersWithItAloneAndInABatch)
{
    writeNoisy("in.wav");
    // Both states are saved with the same reduction, so the learned profile is the only difference
    // between them.
    ASSERT_EQ(run("in.wav learned.wav --learn-from 0:2.5 --reduction 20 --save-state learned.state"), 0) << err;
    ASSERT_EQ(run("in.wav plain.wav --reduction 20 --save-state plain.state"), 0) << err;

    // The console text of the earlier runs has to go, as the whole of out is parsed as one JSON
    // object below.
    out.clear();
    ASSERT_EQ(run("in.wav state.wav --state learned.state --json"), 0) << err;
    EXPECT_TRUE((bool) juce::JSON::parse(out)["profile"]) << out;
    EXPECT_TRUE(identical(read("learned.wav", nullptr), read("state.wav", nullptr)));
    // This run's command line gives no reduction, so the 20 dB can only come from the state.
    EXPECT_NEAR(loweredBy("state.wav", 0.0, NOISE_S), 20.0, 3.0);
    ASSERT_EQ(run("-o batch in.wav --state learned.state"), 0) << err;
    EXPECT_TRUE(identical(read("learned.wav", nullptr), read("batch/in.wav", nullptr)));

    // A state without one renders as it did.
    out.clear();
    ASSERT_EQ(run("in.wav again.wav --state plain.state --json"), 0) << err;
    EXPECT_FALSE((bool) juce::JSON::parse(out)["profile"]) << out;
    EXPECT_TRUE(identical(read("plain.wav", nullptr), read("again.wav", nullptr)));
    // The two renders must differ, or the comparisons above could not tell whether the profile was
    // used.
    EXPECT_FALSE(identical(read("plain.wav", nullptr), read("state.wav", nullptr)));
}

TEST_F(EngineRender, WarmUpReducesFromTheFirstSample)
{
    writeNoisy("in.wav");
    ASSERT_EQ(run("in.wav cold.wav"), 0) << err;
    ASSERT_EQ(run("in.wav warm.wav --warm-up"), 0) << err;
    // Without the warm-up the first 0.1 s is lowered by less than half of the 12 dB that the
    // warmed-up run reaches there.
    EXPECT_LT(loweredBy("cold.wav", 0.0, 0.1), 6.0); // the hiss fades out over the opening
    EXPECT_NEAR(loweredBy("warm.wav", 0.0, 0.1), 12.0, 3.0);
    // After the first second the two runs agree within 1 dB: the warm-up changes the opening, not
    // the reduction reached later.
    EXPECT_NEAR(loweredBy("warm.wav", 1.0, NOISE_S), loweredBy("cold.wav", 1.0, NOISE_S), 1.0);
}

// One command line that must be refused: the options added to a plain render, and a part of the
// message expected on the error stream.
struct RefusedProfile
{
    const char* options;
    const char* errorContains;
};

// Joins the engine fixture with the parameter, so each case gets its own folder and input files.
class ProfileRefused : public EngineRender, public testing::WithParamInterface<RefusedProfile>
{
};

TEST_P(ProfileRefused, ExitsOneAndWritesNothing)
{
    const auto c = GetParam();
    writeNoisy("in.wav");
    juce::AudioBuffer<float> silence(1, (int) FS);
    silence.clear();
    juce::String error;
    ASSERT_TRUE(files.writeAll(dir.getChildFile("silent.wav"), silence, { FS, 1, 16, false }, error));
    // The tag and the rate are as in a saved profile, but only three numbers follow, so the
    // refusal cannot rest on the tag alone.
    ASSERT_TRUE(dir.getChildFile("bad.prof").replaceWithText("qiroprof1 48000.00 1 2 3"));
    // Taken once all the inputs exist, so an output, a saved profile or an unfinished file left in
    // the folder makes the second listing differ.
    const auto before = filesInDir();

    // --save-profile is there so that a profile written before the failure is noticed would show
    // up too.
    EXPECT_EQ(run(juce::String("in.wav out.wav --save-profile p.prof ") + c.options), 1);
    EXPECT_TRUE(err.contains(c.errorContains)) << err;
    EXPECT_EQ(filesInDir(), before);
}

// The times are seconds within the 5 s input: 0:0.3 is 14400 samples, 0:0.01 is only 480, and 9:10
// starts after the end. The two short stretches are told apart by their messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRefused,
    testing::Values(RefusedProfile { "--learn-from 0:0.3", "too short" },
                    RefusedProfile { "--learn-from 0:0.01", "heard nothing" },
                    RefusedProfile { "--learn-file silent.wav", "silent" },
                    RefusedProfile { "--learn-from 9:10", "beyond the end" },
                    RefusedProfile { "--learn-file missing.wav", "no such file" },
                    RefusedProfile { "--profile bad.prof", "not a noise profile" },
                    RefusedProfile { "--profile missing.prof", "no such file" }));

TEST_F(EngineRender, BatchFinishesTheOthersWhenOneFailsAndIsTheSameWithAnyJobs)
{
    ASSERT_TRUE(dir.getChildFile("set").createDirectory().wasOk());
    // Each take has its own seed, so outputs swapped between jobs would not compare equal. At 1.5
    // s they are hiss alone.
    for (int i = 0; i < 4; ++i)
        writeNoisy("set/take" + juce::String(i) + ".wav", 10 + i, 1.5);
    ASSERT_TRUE(dir.getChildFile("set/broken.wav").replaceWithText("not audio"));

    // One failed file makes the whole batch exit with 1, although the other four are rendered.
    ASSERT_EQ(run("-o one set -j 1 --warm-up"), 1);
    EXPECT_TRUE(err.contains("broken.wav")) << err;
    EXPECT_TRUE(out.contains("5 files: 4 done, 1 failed")) << out;
    ASSERT_EQ(run("-o four set -j 4 --warm-up"), 1);
    for (int i = 0; i < 4; ++i)
    {
        const auto name = "take" + juce::String(i) + ".wav";
        EXPECT_TRUE(identical(read("one/" + name, nullptr), read("four/" + name, nullptr))) << name;
    }
    EXPECT_FALSE(dir.getChildFile("four/broken.wav").exists());
    // A file of the batch is the same as that file rendered alone.
    ASSERT_EQ(run("set/take2.wav alone.wav --warm-up"), 0) << err;
    EXPECT_TRUE(identical(read("alone.wav", nullptr), read("four/take2.wav", nullptr)));
}

TEST_F(EngineRender, JsonGivesOneObjectPerFile)
{
    writeNoisy("a.wav", 1, 1.0);
    writeNoisy("b.wav", 2, 1.0);
    ASSERT_EQ(run("-o done a.wav b.wav missing.wav --json -j 2"), 1);
    // The line end after the last object is trimmed so that it cannot count as a further, empty
    // line.
    const auto lines = juce::StringArray::fromLines(out.trimEnd());
    ASSERT_EQ(lines.size(), 3) << out;
    int ok = 0;
    // With two jobs the order of the lines is left open: each object is judged by its own "ok" and
    // the successes are counted.
    for (const auto& line : lines)
    {
        const auto o = juce::JSON::parse(line);
        ASSERT_TRUE(o.isObject()) << line;
        if (o["ok"])
        {
            ++ok;
            EXPECT_EQ((double) o["sampleRate"], FS);
            EXPECT_EQ((int) o["channels"], 1);
            EXPECT_TRUE(o["output"].toString().contains("done"));
        }
        else
        {
            EXPECT_TRUE(o["input"].toString().endsWith("missing.wav"));
            EXPECT_TRUE(o["error"].toString().contains("no such file"));
        }
    }
    EXPECT_EQ(ok, 2);
    // With --json the summary goes to the error stream, so that out holds nothing but objects; the
    // batch test above, without --json, finds it in out.
    EXPECT_TRUE(err.contains("3 files: 2 done, 1 failed")) << err;
}

TEST_F(EngineRender, PresetFileOfThisPluginLoadsAndAnotherIsRefused)
{
    writeNoisy("in.wav", 5, 1.0);
    auto host = makeProductProcessor({});
    juce::String error;
    // 30 dB is far from the 12 dB that the default settings give, so a preset that was not applied
    // would show.
    ASSERT_TRUE(setHostParameter(*host, "reduction", 30.0, error)) << error;
    juce::MemoryBlock state;
    host->getStateInformation(state);
    // As the VST3 wrapper saves it: the processor's state, then eight zero bytes, its own
    // data, that data's size and the tag.
    juce::MemoryOutputStream component;
    component.write(state.getData(), state.getSize());
    component.writeInt64(0);
    component.write("wrapper", 7);
    // The size has to match the seven bytes of "wrapper" just written, since it comes after the
    // data and a reader has to work backwards from the tag.
    component.writeInt64(7);
    component.write("JUCEPrivateData", 15);
    const auto mine = VstPreset::write(component.getMemoryBlock());
    ASSERT_TRUE(dir.getChildFile("mine.vstpreset").replaceWithData(mine.getData(), mine.getSize()));
    // Saving the state from the same run shows which settings the preset left in the processor,
    // without having to judge them by the audio.
    ASSERT_EQ(run("in.wav out.wav --state mine.vstpreset --save-state s.state"), 0) << err;
    juce::MemoryBlock saved;
    ASSERT_TRUE(StateFile::read(dir.getChildFile("s.state"), saved, error)) << error;
    auto check = makeProductProcessor({});
    StateFile::restore(*check, saved);
    EXPECT_NEAR(hostParameterValue(*check, "reduction"), 30.0, 1e-4);

    auto other = VstPreset::write(state);
    // In a VST3 preset the 32 characters of the class ID follow a four-byte tag and a four-byte
    // version, hence the offset of 8. Nothing else is changed, so the ID alone causes the refusal.
    std::memcpy(static_cast<char*>(other.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    ASSERT_TRUE(dir.getChildFile("other.vstpreset").replaceWithData(other.getData(), other.getSize()));
    EXPECT_EQ(run("in.wav out2.wav --state other.vstpreset"), 1);
    EXPECT_TRUE(err.contains("another plug-in")) << err;

    auto cut = VstPreset::write(state);
    // The class ID stays as it was, so this refusal has to come from the ten missing bytes.
    cut.setSize(cut.getSize() - 10);
    ASSERT_TRUE(dir.getChildFile("cut.vstpreset").replaceWithData(cut.getData(), cut.getSize()));
    EXPECT_EQ(run("in.wav out3.wav --state cut.vstpreset"), 1);
    EXPECT_TRUE(err.contains("damaged")) << err;
    EXPECT_FALSE(dir.getChildFile("out2.wav").exists());
    EXPECT_FALSE(dir.getChildFile("out3.wav").exists());
}

// The full edition's processor renders what the engine makes of its settings: the same samples
// as an engine that holds every setting at the value the full edition's parameters hand over
// (the values given are ones a parameter's 0..1 form keeps exactly).
TEST_F(EngineRender, FullEditionRendersTheEngineWithItsSettings)
{
    writeNoisy("in.wav");
    const auto& full = denoise::fullEdition();
    EngineValues fullDefaults;
    {
        auto fresh = makeEditionProcessor(full, {});
        // The cast to a reference throws if the processor is of another type, which fails the test
        // here.
        auto& shell = dynamic_cast<qiro::ShellProcessor&>(*fresh);
        // Raw parameter values are in the setting's own units, not 0..1, which is the form
        // EngineValues takes. The lookup needs SETTINGS to be in the order of the setting numbers.
        for (const auto& p : full.params)
            fullDefaults[p.setting] = shell.parameterTree.getRawParameterValue(denoise::SETTINGS[(size_t) p.setting].id)->load();
    }
    using denoise::MODE, denoise::QUALITY, denoise::SMOOTHING, denoise::TILT, denoise::REDUCTION, denoise::MIX;
    // One comparison: the options for the full edition, the same choices as engine values, and
    // what the reference run must still be given on its command line.
    struct Row
    {
        const char* options;
        EngineValues given;
        const char* referenceOptions;
    };
    // Named choices are given by number: adaptive is mode 1, and fast and fine are qualities 0 and
    // 2. The last row leaves MODE out although its options say adaptive, because learning
    // overrides that choice and the default held for MODE has to stand.
    const Row rows[] = {
        { "", {}, "" },
        { "--noise adaptive --quality fast --smoothing 25 --tilt 50 --reduction 20 --mix 75",
          { { MODE, 1 }, { QUALITY, 0 }, { SMOOTHING, 25 }, { TILT, 50 }, { REDUCTION, 20 }, { MIX, 75 } },
          "" },
        // A profile is learned at the window size the run uses, and chooses Learned noise.
        { "--noise adaptive --quality fine --learn-from 0:2.5", { { QUALITY, 2 } }, "--learn-from 0:2.5" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.options);
        // Set again for each row, as the row before left the reference factory in place.
        factory = [](const denoise::Edition& edition, const EngineValues& values) {
            return makeEditionProcessor(edition, values);
        };
        // For a row without options the line ends in a space, which would become an empty
        // argument; trim removes it.
        ASSERT_EQ(run((juce::String("in.wav full.wav --edition full ") + r.options).trim()), 0) << err;

        // An edition that shows the host nothing: the engine runs at exactly its values.
        auto held = fullDefaults;
        // The row's values replace the defaults; each setting it does not name keeps the full
        // edition's default.
        for (const auto& [setting, value] : r.given)
            held[setting] = value;
        // Captures held by copy because the factory is a member and lives on after this pass of
        // the loop. The edition asked for is ignored in favour of the bare one built inside.
        factory = [held](const denoise::Edition&, const EngineValues& values) {
            denoise::Edition reference;
            reference.stateType = "REFERENCE";
            auto all = held;
            // Values from the renderer come last and win over the held ones.
            for (const auto& [setting, value] : values)
                all[setting] = value;
            return makeEditionProcessor(reference, all);
        };
        ASSERT_EQ(run(("in.wav engine.wav " + juce::String(r.referenceOptions)).trim()), 0) << err;
        EXPECT_TRUE(identical(read("full.wav", nullptr), read("engine.wav", nullptr)));
    }
}

TEST_F(EngineRender, FullEditionStateKeepsEverySettingAndTheOtherEditionRefusesIt)
{
    writeNoisy("in.wav");
    ASSERT_EQ(run("in.wav a.wav --edition full --release 300 --noise adaptive --quality fine --save-state full.state"), 0)
        << err;
    // No setting is given here, so equal samples mean that the state carried them all. Saving
    // again from the restored processor lets the values themselves be checked below.
    ASSERT_EQ(run("in.wav b.wav --edition full --state full.state --save-state again.state"), 0) << err;
    EXPECT_TRUE(identical(read("a.wav", nullptr), read("b.wav", nullptr)));
    juce::MemoryBlock block;
    ASSERT_TRUE(dir.getChildFile("again.state").loadFileAsData(block));
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    // getXmlFromBinary gives null for a block that is not in JUCE's binary XML form, so this must
    // hold before the tag is looked at.
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName(denoise::fullEdition().stateType));
    // The choices are stored by number: adaptive as 1 and fine as 2.
    for (const auto& [id, value] : { std::pair<const char*, double> { "release", 300 }, { "mode", 1 }, { "quality", 2 } })
    {
        const auto* param = xml->getChildByAttribute("id", id);
        ASSERT_NE(param, nullptr) << id;
        EXPECT_NEAR(param->getDoubleAttribute("value"), value, 1e-3) << id;
    }

    ASSERT_EQ(run("in.wav varn.wav --save-state varn.state"), 0) << err;
    // Both directions are tried, and each message must name the edition that would accept the
    // state.
    const std::pair<const char*, const char*> refused[] = {
        { "in.wav c.wav --state full.state", "is a state of Ambrel Denoise; render it with --edition full" },
        { "in.wav c.wav --edition full --state varn.state", "is a state of Ambrel Denoise Varn; render it with --edition varn" },
    };
    for (const auto& [line, message] : refused)
    {
        // Cleared for each case, so a message from an earlier run cannot satisfy this check.
        err.clear();
        EXPECT_EQ(run(line), 1) << line;
        EXPECT_TRUE(err.contains(message)) << err;
        EXPECT_FALSE(dir.getChildFile("c.wav").exists());
    }
}

} // namespace
} // namespace qiro::render
