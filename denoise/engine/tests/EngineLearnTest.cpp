/*
 * Drives whole engines through EngineDriver and reads the results back in two ways: the meter
 * record, whose post list carries LEARN outcomes, and stateText, the saved form of the profile.
 * Input goes in as messages, switches or restored text, usually followed by a block of audio so
 * that the report reflects it. Collecting a record also takes its posts away, so the number and
 * place of the meterOf calls matter. Expected levels for white noise come from whiteNoiseLevelDb,
 * for example -40 dB for an RMS of 0.01.
 */
#include "EngineReport.h"

#include "denoise/engine/ProfileText.h"

#include <gtest/gtest.h>

namespace denoise::test
{
namespace
{

constexpr double FS = 48000.0;
// A quarter of the 2048-sample window. Feeding blocks of this size makes each call complete one
// window as long as everything before it was a multiple of 512 samples.
constexpr int HOP = 512; // Balanced at 48 kHz

// The engine's settings with Learned mode chosen (the edition itself runs Adaptive).
Settings learnedMode()
{
    Settings s = defaultSettings();
    s[MODE] = 0.0f;
    return s;
}

// LEARN over the passage, then one more block so that the end of LEARN is seen.
void learnOver(EngineDriver& d, const Stereo& passage)
{
    // The switch goes in as a message between blocks. The outcome is left uncollected, so the
    // caller decides when to take the post with meterOf.
    d.setSwitch("learn", true);
    d.process(passage, HOP);
    d.setSwitch("learn", false);
    d.process(whiteNoise(HOP, 0.001, 99), HOP);
}

// A warmed-up engine: every window from here on is heard.
void preroll(EngineDriver& d)
{
    // 8 * 512 = 4096 samples fill two Balanced windows, or exactly one Fine window at 48 kHz.
    d.process(whiteNoise(8 * HOP, 0.01, 98), HOP);
}

// Averages the decibel values themselves, not the powers, over [from, to). The range must not be
// empty, or the division is 0 / 0.
double meanDb(const std::vector<float>& db, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += db[i];
    return sum / static_cast<double>(to - from);
}

// The largest distance from the level in either direction, so a single bad point fails a test that
// the mean would let through.
double worstDeviation(const std::vector<float>& db, size_t from, size_t to, double level)
{
    double worst = 0.0;
    for (size_t i = from; i < to; ++i)
        worst = std::max(worst, std::abs(db[i] - level));
    return worst;
}

// Profile points 20..1900 at 48 kHz: 234 Hz to 22.3 kHz, clear of the ends, where both
// channels of white noise read their plain level.
constexpr size_t LO = 20, HI = 1900;

// The single post of a record, which must be a freshly learned profile.
std::vector<float> learnedLevels(const juce::var& record)
{
    // These are EXPECTs because gtest's ASSERT macros cannot be used in a function that returns a
    // value. With no post the result is empty, and each caller then stops at its own check of the
    // size.
    const auto posts = postsOf(record);
    EXPECT_EQ(posts.size(), 1);
    if (posts.isEmpty())
        return {};
    const auto& post = posts.getReference(0);
    EXPECT_EQ(post["type"].toString(), "profile");
    // A learned profile has "seconds" and no "quiet"; the answer to wantProfile is the other way
    // round.
    EXPECT_TRUE(post.hasProperty("seconds"));
    EXPECT_FALSE(post.hasProperty("quiet"));
    return floatsOf(post["db"]);
}

std::vector<float> levelsOfText(const juce::String& text)
{
    // Goes through the same reader that yields clear or take updates, so a text that does not
    // parse as a full profile fails here.
    const auto update = profile::readText(text);
    EXPECT_EQ(update.kind, profile::Update::Kind::take);
    return update.db;
}

// ---- LEARN outcomes -------------------------------------------------------------------------

TEST(Learn, OnAndOffWithinThreeWindowsLearnsNothingAndKeepsTheProfile)
{
    EngineDriver d(FS, learnedMode());
    // Gives the engine a profile to lose, at a rate other than its own so that the kept rate is
    // compared as well.
    d.engine.receive(profileMessage(flatProfile(-50.0f), 44100.0));
    preroll(d);
    const auto textBefore = d.engine.stateText();
    // Takes away anything already waiting, so that the one post counted below can only come from
    // LEARN.
    meterOf(d.engine);

    d.setSwitch("learn", true);
    d.process(whiteNoise(3 * HOP, 0.01, 3), HOP);
    d.setSwitch("learn", false);
    d.process(whiteNoise(HOP, 0.01, 4), HOP);

    const auto record = meterOf(d.engine);
    const auto posts = postsOf(record);
    ASSERT_EQ(posts.size(), 1);
    const auto& post = posts.getReference(0);
    EXPECT_EQ(post["type"].toString(), "profile");
    EXPECT_TRUE(static_cast<bool>(post["empty"]));
    EXPECT_FALSE(post.hasProperty("short"));
    // Just "type" and "empty": a LEARN too brief to measure gives no length and no required
    // length, unlike the short passage in the next test.
    EXPECT_EQ(post.getDynamicObject()->getProperties().size(), 2);

    EXPECT_EQ(d.engine.stateText(), textBefore);
    // An empty outcome leaves the working profile in use too, not only the saved text.
    EXPECT_TRUE(static_cast<bool>(record["prof"]));
    EXPECT_FALSE(static_cast<bool>(record["auto"]));
}

TEST(Learn, APassageShorterThanHalfASecondIsShort)
{
    EngineDriver d(FS, learnedMode());
    preroll(d);
    learnOver(d, whiteNoise(static_cast<size_t>(0.3 * FS), 0.01, 5));

    const auto record = meterOf(d.engine);
    const auto posts = postsOf(record);
    ASSERT_EQ(posts.size(), 1);
    const auto& post = posts.getReference(0);
    EXPECT_EQ(post["type"].toString(), "profile");
    EXPECT_TRUE(static_cast<bool>(post["empty"]));
    EXPECT_TRUE(static_cast<bool>(post["short"]));
    // 0.3 s is 28.125 hops, so a time counted in whole hops can be off by part of one; the
    // tolerance is one hop, 10.7 ms.
    EXPECT_NEAR(static_cast<double>(post["seconds"]), 0.3, HOP / FS);
    EXPECT_EQ(static_cast<double>(post["need"]), 0.5);

    // Nothing was kept before and the short passage adds nothing, so Learned mode has no profile
    // and reports the tracked floor through "auto".
    EXPECT_TRUE(d.engine.stateText().isEmpty());
    EXPECT_FALSE(static_cast<bool>(record["prof"]));
    EXPECT_TRUE(static_cast<bool>(record["auto"]));
}

TEST(Learn, SteadyNoiseBecomesTheWorkingAndTheKeptProfile)
{
    EngineDriver d(FS, learnedMode());
    preroll(d);
    const double rmsPerChannel = 0.01;
    learnOver(d, whiteNoise(static_cast<size_t>(1.0 * FS), rmsPerChannel, 6));

    const auto record = meterOf(d.engine);
    const auto db = learnedLevels(record);
    // LO to HI may only be indexed in a full set of levels, so a wrong size ends the test here.
    ASSERT_EQ(db.size(), static_cast<size_t>(profile::PROFN));
    const auto post = postsOf(record).getReference(0);
    EXPECT_EQ(static_cast<double>(post["fs"]), FS);
    EXPECT_NEAR(static_cast<double>(post["seconds"]), 1.0, 2 * HOP / FS);

    const double level = whiteNoiseLevelDb(rmsPerChannel);
    EXPECT_NEAR(meanDb(db, LO, HI), level, 0.3);
    // The mean must lie within 0.3 dB of -40 dB, but a single point averages only some 94 windows
    // and scatters more, hence the wider limit.
    EXPECT_LT(worstDeviation(db, LO, HI, level), 2.0);
    for (float v : db)
        EXPECT_EQ(v, std::round(v * 100.0f) / 100.0f);

    EXPECT_TRUE(static_cast<bool>(record["prof"]));
    EXPECT_FALSE(static_cast<bool>(record["auto"]));
    // Exact equality holds because the posted levels are already rounded to hundredths, which is
    // what the text stores. The page and the saved state therefore show the same numbers.
    EXPECT_EQ(levelsOfText(d.engine.stateText()), db);
}

TEST(Learn, ALoudClickInThePassageIsNotLearned)
{
    EngineDriver d(FS, learnedMode());
    preroll(d);
    const double rmsPerChannel = 0.01;
    Stereo passage = whiteNoise(static_cast<size_t>(2.0 * FS), rmsPerChannel, 7);
    // Alone, spread over the passage's windows, this click would stand some 9 dB above the noise.
    passage.L[48000] = passage.R[48000] = 8.0f;
    // The click sits in the middle of the passage and touches only the few windows that overlap
    // it.
    learnOver(d, passage);

    const auto db = learnedLevels(meterOf(d.engine));
    ASSERT_EQ(db.size(), static_cast<size_t>(profile::PROFN));
    const double level = whiteNoiseLevelDb(rmsPerChannel);
    // The mean limit is the same as for plain noise. A click left in would lift the mean by about
    // 9 dB, thirty times this tolerance.
    EXPECT_NEAR(meanDb(db, LO, HI), level, 0.3);
    // Tighter than for the one-second passage, since two seconds average twice as many windows.
    EXPECT_LT(worstDeviation(db, LO, HI, level), 1.5);
}

TEST(Learn, MoreThanOneHundredTwentyEightWindowsJoinStretchesAndStillMeanTheWholePassage)
{
    EngineDriver d(FS, learnedMode());
    preroll(d);
    // 100 windows of noise, then 100 windows of noise 3 times the power: the mean is twice the first.
    const double quiet = 0.01;
    // Three times the power is sqrt(3) times the amplitude. The mean power is (1 + 3) / 2 = 2
    // times the first half's.
    const Stereo passage = concat(whiteNoise(100 * HOP, quiet, 8), whiteNoise(100 * HOP, quiet * std::sqrt(3.0), 9));
    learnOver(d, passage);

    const auto record = meterOf(d.engine);
    const auto db = learnedLevels(record);
    ASSERT_EQ(db.size(), static_cast<size_t>(profile::PROFN));
    // Expects -40 + 3.01 = -36.99 dB. Keeping only the first half would read -40 dB and only the
    // second -35.23 dB, both well outside 0.3 dB.
    EXPECT_NEAR(meanDb(db, LO, HI), whiteNoiseLevelDb(quiet) + 10.0 * std::log10(2.0), 0.3);
    EXPECT_NEAR(static_cast<double>(postsOf(record).getReference(0)["seconds"]), 200 * HOP / FS, 2 * HOP / FS);
}

TEST(Learn, TwoRunsBeforeCollectionKeepAndPostTheSecond)
{
    EngineDriver d(FS, learnedMode());
    preroll(d);
    learnOver(d, whiteNoise(static_cast<size_t>(FS), 0.01, 10));
    const double loud = 0.04;
    // No meterOf call stands between the two runs, so the first outcome is still waiting when the
    // second one replaces it; learnedLevels insists on a single post.
    learnOver(d, whiteNoise(static_cast<size_t>(FS), loud, 11));

    const auto db = learnedLevels(meterOf(d.engine));
    ASSERT_EQ(db.size(), static_cast<size_t>(profile::PROFN));
    // The second run lies at -27.96 dB and the first at -40 dB, so a mixture of the two would
    // show.
    EXPECT_NEAR(meanDb(db, LO, HI), whiteNoiseLevelDb(loud), 0.3);
    EXPECT_EQ(levelsOfText(d.engine.stateText()), db);
}

TEST(Learn, AQualityChangeDuringLearnStartsThePassageAfreshInTheNewWindowSet)
{
    Settings s = learnedMode();
    s[QUALITY] = 2.0f;
    EngineDriver d(FS, s);
    preroll(d);
    // An earlier LEARN at Fine leaves its stretches in that window set.
    learnOver(d, whiteNoise(static_cast<size_t>(FS), 0.08, 23));
    // Takes the post of the Fine run, leaving only the next LEARN to be collected.
    meterOf(d.engine);

    d.settings[QUALITY] = 1.0f;
    // Half a second at Balanced lets the change of window finish before LEARN starts.
    d.process(whiteNoise(static_cast<size_t>(FS / 2), 0.01, 24), HOP);
    const double quiet = 0.01;
    d.setSwitch("learn", true);
    d.process(whiteNoise(static_cast<size_t>(FS / 2), quiet, 25), HOP);
    // The change comes in the middle of LEARN and goes back to the set that still holds the
    // earlier stretches at -21.9 dB. If those were counted, the mean would rise far above -40 dB.
    d.settings[QUALITY] = 2.0f;
    d.process(whiteNoise(static_cast<size_t>(0.75 * FS), quiet, 26), HOP);
    d.setSwitch("learn", false);
    d.process(whiteNoise(HOP, quiet, 27), HOP);

    const auto record = meterOf(d.engine);
    const auto db = learnedLevels(record);
    ASSERT_EQ(db.size(), static_cast<size_t>(profile::PROFN));
    EXPECT_NEAR(meanDb(db, LO, HI), whiteNoiseLevelDb(quiet), 0.5);
    // Only what the new set heard counts.
    EXPECT_LT(static_cast<double>(postsOf(record).getReference(0)["seconds"]), 0.76);
}

TEST(Learn, WhileLearningTheReportShowsTheSecondsHeardGrowingByAHopPerWindow)
{
    EngineDriver d(FS, learnedMode());
    preroll(d);
    d.setSwitch("learn", true);
    d.process(whiteNoise(HOP, 0.01, 12), HOP);
    // Only a starting point: the loop checks differences, so the test does not depend on what the
    // first window counts for.
    double last = static_cast<double>(meterOf(d.engine)["learnT"]);
    for (int w = 0; w < 6; ++w)
    {
        d.process(whiteNoise(HOP, 0.01, 13 + static_cast<unsigned>(w)), HOP);
        const auto record = meterOf(d.engine);
        EXPECT_TRUE(static_cast<bool>(record["learning"]));
        const double now = static_cast<double>(record["learnT"]);
        // All blocks so far were whole hops, so each pass completes one window and adds 512 /
        // 48000 = 10.67 ms.
        EXPECT_NEAR(now - last, HOP / FS, 1e-6) << w;
        last = now;
    }
    d.setSwitch("learn", false);
    d.process(whiteNoise(HOP, 0.01, 20), HOP);
    const auto after = meterOf(d.engine);
    EXPECT_FALSE(static_cast<bool>(after["learning"]));
    // The length of the last LEARN stays on show.
    EXPECT_NEAR(static_cast<double>(after["learnT"]), last, 1e-6);
}

// ---- Profiles: text, messages, requests -----------------------------------------------------

TEST(ProfileState, TextRoundTripKeepsEveryLevelToAHundredthOfADecibel)
{
    EngineDriver a(FS, learnedMode());
    preroll(a);
    // Pink noise gives a sloping profile, so levels put in the wrong order would show. Its length
    // must be a power of two for pinkNoise's transform.
    learnOver(a, pinkNoise(1 << 16, 0.02, FS, 14));
    const auto learned = learnedLevels(meterOf(a.engine));
    const auto text = a.engine.stateText();

    const auto fields = juce::StringArray::fromTokens(text, " ", "");
    // One format word, the rate and 2049 levels make 2051 fields, so level i stands in field i +
    // 2.
    ASSERT_EQ(fields.size(), 2051);
    EXPECT_EQ(fields[0], "qiroprof1");
    EXPECT_EQ(fields[1], "48000.00");
    ASSERT_EQ(learned.size(), static_cast<size_t>(profile::PROFN));
    for (int i = 0; i < profile::PROFN; ++i)
        EXPECT_NEAR(fields[i + 2].getDoubleValue(), learned[static_cast<size_t>(i)], 0.005) << i;

    // This engine runs at another rate, yet must return the text unchanged, rate field included: a
    // restored profile is kept as it came and not converted to the engine's rate.
    EngineDriver b(44100.0, learnedMode());
    b.engine.restoreText(text);
    EXPECT_EQ(b.engine.stateText(), text);
}

// Power of v[from, from + n) between lo and hi Hz, through a Hann window.
double bandPower(const std::vector<float>& v, size_t from, int n, double fs, double lo, double hi)
{
    // The transform's buffers interleave real and imaginary parts, hence the 2 * i indexing. The
    // caller must see to it that from + n stays within v. The sum is not normalised, so only
    // ratios between equal n and fs mean anything.
    Fft fft;
    fft.build(n);
    double* z = fft.time();
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
        z[2 * i] = v[from + static_cast<size_t>(i)] * w;
        z[2 * i + 1] = 0.0;
    }
    fft.forward();
    const double* s = fft.spectrum();
    double sum = 0.0;
    // Rounds inwards so that only bins inside the band count: 2000 to 20000 Hz at n = 131072 and
    // 96 kHz is 2730.67 to 27306.67, that is bins 2731 to 27306.
    for (int k = static_cast<int>(std::ceil(lo * n / fs)); k <= static_cast<int>(hi * n / fs); ++k)
        sum += s[2 * k] * s[2 * k] + s[2 * k + 1] * s[2 * k + 1];
    return sum;
}

TEST(ProfileState, AProfileLearnedAtFortyEightKilohertzServesAnEngineAtNinetySix)
{
    const double rmsPerChannel = 0.02;
    EngineDriver a(FS, learnedMode());
    preroll(a);
    learnOver(a, whiteNoise(static_cast<size_t>(FS), rmsPerChannel, 15));
    const auto text = a.engine.stateText();
    ASSERT_FALSE(text.isEmpty());

    const double fs96 = 96000.0;
    EngineDriver b(fs96, learnedMode());
    b.engine.restoreText(text);
    // White noise reads the same level per bin at any rate, so the profile fits it everywhere;
    // above 24 kHz only because those bins read the profile's top level.
    const Stereo in = whiteNoise(static_cast<size_t>(3 * fs96), rmsPerChannel, 16);
    const Stereo out = b.process(in);
    const auto record = meterOf(b.engine);
    EXPECT_TRUE(static_cast<bool>(record["prof"]));
    EXPECT_FALSE(static_cast<bool>(record["auto"]));
    // At 96 kHz the Balanced window is 4096 samples, which is also the delay used below.
    EXPECT_EQ(static_cast<int>(record["size"]), 4096);

    const int lat = 4096, n = 1 << 17;
    // Measures the last 131072 of 288000 samples, starting 1.6 s in, when the output has settled.
    // The input is read 4096 samples earlier so that both spectra cover the same sound.
    const size_t from = out.size() - static_cast<size_t>(n);
    // The first band lies inside the 48 kHz profile, the second wholly above its top at 24 kHz.
    // Both must be cut by the 12 dB that the default settings give on steady noise.
    for (const auto& band : { std::pair { 2000.0, 20000.0 }, std::pair { 26000.0, 46000.0 } })
    {
        // clang-format off
        const double cut = 10.0 * std::log10(bandPower(out.L, from, n, fs96, band.first, band.second)
                                              / bandPower(in.L, from - lat, n, fs96, band.first, band.second));
        // clang-format on
        EXPECT_NEAR(cut, -12.0, 1.5) << band.first << " to " << band.second << " Hz";
    }
}

TEST(ProfileState, AnEmptyTextClearsTheProfileAndLearnedModeFallsBackToTheTrackedFloor)
{
    EngineDriver d(FS, learnedMode());
    d.engine.receive(profileMessage(flatProfile(-40.0f), FS));
    d.process(whiteNoise(HOP, 0.01, 17), HOP);
    auto record = meterOf(d.engine);
    EXPECT_TRUE(static_cast<bool>(record["prof"]));
    EXPECT_FALSE(static_cast<bool>(record["auto"]));

    d.engine.restoreText({});
    EXPECT_TRUE(d.engine.stateText().isEmpty());
    // The text is empty straight after the restore; the report is checked after one more block,
    // which has to run without a profile.
    d.process(whiteNoise(HOP, 0.01, 18), HOP);
    record = meterOf(d.engine);
    EXPECT_FALSE(static_cast<bool>(record["prof"]));
    EXPECT_TRUE(static_cast<bool>(record["auto"]));
}

TEST(ProfileState, AProfileRestoredBeforePrepareIsInUseFromTheFirstBlock)
{
    // No block is processed here and the engine is in Adaptive mode: receiving the message alone
    // is enough for the text to hold the profile.
    EngineDriver a(FS);
    a.engine.receive(profileMessage(flatProfile(-40.0f), FS));
    const auto text = a.engine.stateText();

    // A bare Engine, because EngineDriver already calls prepare in its constructor and the restore
    // has to come first.
    Engine e;
    e.restoreText(text);
    e.prepare(FS, 512, 2);
    // 128 samples are less than a hop, so the profile must be in use before a single new window
    // has been filled.
    juce::AudioBuffer<float> buf(2, 128);
    buf.clear();
    const Settings s = learnedMode();
    e.process(buf, s.data(), {});
    const auto record = meterOf(e);
    EXPECT_TRUE(static_cast<bool>(record["prof"]));
    EXPECT_FALSE(static_cast<bool>(record["auto"]));
}

// One profile message: how many levels it carries, the rate it states and whether the engine
// should accept it. The name becomes part of the test's name, so it may hold only letters, digits
// and underscores.
struct MessageCase
{
    const char* name;
    int levels;
    double fs;
    bool taken;
};

class ProfileMessages : public ::testing::TestWithParam<MessageCase>
{};

TEST_P(ProfileMessages, TakenOnlyWithEveryLevelAndARateInRange)
{
    const auto c = GetParam();
    EngineDriver d(FS, learnedMode());
    d.engine.receive(profileMessage(std::vector<float>(static_cast<size_t>(c.levels), -61.234f), c.fs));
    d.process(whiteNoise(HOP, 0.01, 19), HOP);
    const auto record = meterOf(d.engine);
    EXPECT_EQ(static_cast<bool>(record["prof"]), c.taken);
    // In Learned mode the two flags are opposites: without an accepted profile the engine works
    // from the tracked floor.
    EXPECT_EQ(static_cast<bool>(record["auto"]), !c.taken);
    const auto text = d.engine.stateText();
    EXPECT_EQ(text.isNotEmpty(), c.taken);
    if (c.taken)
    {
        const auto fields = juce::StringArray::fromTokens(text, " ", "");
        ASSERT_EQ(fields.size(), 2051);
        EXPECT_EQ(fields[1].getDoubleValue(), c.fs);
        // The -61.234 sent in is stored to two decimals.
        EXPECT_EQ(fields[2], "-61.23");
    }
}

// Both ends of the rate range, 8000 and 768000 Hz, are accepted, while 7999 Hz is refused. A list
// one level short is refused even at an ordinary rate.
INSTANTIATE_TEST_SUITE_P(Shapes, ProfileMessages,
                         ::testing::Values(MessageCase { "AllLevelsAt8000", 2049, 8000.0, true },
                                           MessageCase { "AllLevelsAt7999", 2049, 7999.0, false },
                                           MessageCase { "OneLevelShort", 2048, 48000.0, false },
                                           MessageCase { "AllLevelsAt768000", 2049, 768000.0, true }),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ProfileMessages, AClearMessageClearsTheProfile)
{
    EngineDriver d(FS, learnedMode());
    d.engine.receive(profileMessage(flatProfile(-40.0f), FS));
    // Runs a block with the profile in use first, so that the clear has to remove it from the
    // running engine and not just from the saved text.
    d.process(whiteNoise(HOP, 0.01, 21), HOP);
    juce::DynamicObject::Ptr clear = new juce::DynamicObject();
    clear->setProperty("type", "profile");
    clear->setProperty("clear", true);
    d.engine.receive(juce::var(clear.get()));
    d.process(whiteNoise(HOP, 0.01, 22), HOP);
    EXPECT_FALSE(static_cast<bool>(meterOf(d.engine)["prof"]));
    EXPECT_TRUE(d.engine.stateText().isEmpty());
}

TEST(ProfileMessages, WantProfileIsAnsweredWithNoneOrWithTheKeptProfile)
{
    EngineDriver d(FS, learnedMode());
    // No audio is processed in this test: collecting the record is enough to get the answer.
    d.engine.receive(typeMessage("wantProfile"));
    auto posts = postsOf(meterOf(d.engine));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.getReference(0)["type"].toString(), "profile");
    EXPECT_TRUE(static_cast<bool>(posts.getReference(0)["none"]));
    // A request is answered once, so the next record has no posts.
    EXPECT_TRUE(postsOf(meterOf(d.engine)).isEmpty());

    d.engine.receive(profileMessage(flatProfile(-55.5f), 44100.0));
    d.engine.receive(typeMessage("wantProfile"));
    posts = postsOf(meterOf(d.engine));
    // Two messages went in but one post comes out: the profile sent in brings no post of its own
    // beside the answer.
    ASSERT_EQ(posts.size(), 1);
    const auto& post = posts.getReference(0);
    EXPECT_TRUE(static_cast<bool>(post["quiet"]));
    EXPECT_FALSE(post.hasProperty("seconds"));
    EXPECT_EQ(static_cast<double>(post["fs"]), 44100.0);
    // -55.5 has an exact float value, so the levels can be compared without a tolerance.
    EXPECT_EQ(floatsOf(post["db"]), flatProfile(-55.5f));
}

} // namespace
} // namespace denoise::test
