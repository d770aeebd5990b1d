/*
 * Runs an audio thread and a message loop against one shared ProfileExchange and one ScreenData
 * and counts the values that don't fit together on arrival. The audio thread applies profiles from
 * the inbox, posts learning outcomes and publishes band levels, while the message loop takes or
 * clears profiles, collects posts, reads the state text and builds screen records. Test data is
 * flat and tied to its rate or power, so a receiver can check a copy without knowing which
 * hand-over it came from. The message loop sets the running time, then stops the audio thread and
 * drains the inbox.
 */
#include "denoise/engine/ProfileExchange.h"
#include "denoise/engine/ProfileText.h"
#include "denoise/engine/ScreenData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace denoise
{

namespace
{

using profile::PROFN;

// Every profile in this test is flat at a level that names its sample rate, so a torn copy (levels
// from one hand-over, rate from another) shows.
float levelFor(double fs)
{
    // Whole numbers from -149 to 0 pass unchanged through float and through the two-decimal state
    // text, so they can be compared exactly. For example, 100050 Hz gives 92050 % 150 = 100, hence
    // -100.
    return -static_cast<float>(static_cast<long>(fs - 8000.0) % 150);
}

bool consistent(const float* db, double fs)
{
    for (int i = 0; i < PROFN; ++i)
        if (db[i] != levelFor(fs))
            return false;
    return true;
}

bool uniform(const juce::var& list)
{
    // A value that is no array, or one of the wrong length, fails before any element is read.
    const auto* a = list.getArray();
    if (a == nullptr || a->size() != BandMap::BANDS)
        return false;
    for (const auto& v : *a)
        if (static_cast<double>(v) != static_cast<double>(a->getReference(0)))
            return false;
    return true;
}

BandLevels flatBands(double power)
{
    // All bands point at bin 0, so one-element spectra are enough and each list comes out flat.
    // The powers used below are a factor of 100 apart, so a list of input levels mixed from two
    // sets would not be uniform.
    std::vector<int> bLo(BandMap::BANDS, 0), bHi(BandMap::BANDS, 0);
    std::vector<double> bFr(BandMap::BANDS, 0.0);
    const std::vector<double> psd { power }, gain { 0.5 }, noise { power / 10 };
    BandLevels levels;
    levels.compute(psd.data(), gain.data(), noise.data(), 1.0, false, { bLo.data(), bHi.data(), bFr.data(), 0.0 });
    return levels;
}

} // namespace

// The audio side only ever tries its locks while the message side waits for them; run under
// ThreadSanitizer this also checks that every shared value crosses properly.
TEST(ProfileThreads, AudioAndMessageSidesHandOverWithoutTearing)
{
    ProfileExchange exchange;
    ScreenData screen;
    std::atomic<bool> messageDone { false };
    std::atomic<int> audioFaults { 0 }, inboxTaken { 0 }, outcomesPosted { 0 };

    std::thread audio([&] {
        std::vector<float> profDb(PROFN, 0.0f);
        double profFs = 8000.0;
        const BandLevels bands[] = { flatBands(1e-3), flatBands(1e-5), flatBands(1e-7) };
        std::vector<float> learned(PROFN);
        double learnedFs = 8000.0;

        for (int block = 0; !messageDone; ++block)
        {
            const auto command = exchange.applyInbox(profDb.data(), profFs);
            if (command == InboxCommand::take)
            {
                ++inboxTaken;
                if (!consistent(profDb.data(), profFs))
                    ++audioFaults;
            }

            if (block % 50 == 0)
            {
                // Rate and level change together at each post: block 100 gives 100100 Hz and level
                // 0. The buffer is rewritten only right before a post, so retryOutcome in the
                // blocks between offers the same data again.
                learnedFs = 100000.0 + block % 500000;
                std::fill(learned.begin(), learned.end(), levelFor(learnedFs));
                exchange.postOutcome(block % 150 == 0 ? LearnOutcome::tooShort : LearnOutcome::learned,
                                     learnedFs, learned.data(), learnedFs);
                ++outcomesPosted;
            }
            else
            {
                exchange.retryOutcome(learned.data(), learnedFs);
            }

            screen.publish(bands[block % 3]);
            ScreenData::Shown s;
            s.size = 2048;
            s.learnT = static_cast<float>(block);
            screen.show(s);
            if (block % 64 == 0)
                std::this_thread::yield();
        }
    });

    int messageFaults = 0, learnedSeen = 0, bandsSeen = 0;
    for (int j = 0; j < 2000; ++j)
    {
        const double fs = 8000.0 + (j % 90000);
        const std::vector<float> db(PROFN, levelFor(fs));
        if (j % 7 == 3)
            exchange.clear();
        else
            exchange.take(db.data(), fs);

        if (j % 3 == 0)
            exchange.requestProfile();
        for (const auto& p : exchange.posts())
        {
            if (!p.hasProperty("db"))
                continue;
            const auto* list = p["db"].getArray();
            const double postFs = static_cast<double>(p["fs"]);
            if (list == nullptr || list->size() != PROFN)
            {
                ++messageFaults;
                continue;
            }
            for (const auto& v : *list)
                if (static_cast<float>(static_cast<double>(v)) != levelFor(postFs))
                    ++messageFaults;
            // A profile taken from outside after the outcome was collected goes out with 0 s.
            if (p.hasProperty("seconds"))
            {
                ++learnedSeen;
                // The outcome was posted with its rate as its seconds too, so a length that
                // belongs to another outcome shows here.
                const double seconds = static_cast<double>(p["seconds"]);
                if (seconds != postFs && seconds != 0.0)
                    ++messageFaults;
            }
        }

        if (j % 5 == 0)
        {
            const auto text = exchange.stateText();
            const auto back = profile::readText(text);
            // An empty text is accepted, as the exchange may hold no profile after a clear; any
            // other must read back as a profile whose levels match its rate.
            if (!text.isEmpty() && (back.kind != profile::Update::Kind::take || !consistent(back.db.data(), back.fs)))
                ++messageFaults;
        }

        juce::DynamicObject record;
        screen.report(record);
        if (record.hasProperty("sIn"))
        {
            ++bandsSeen;
            for (const char* key : { "sIn", "sOut", "sNoise", "sGain" })
                if (!uniform(record.getProperty(key)))
                    ++messageFaults;
        }
        exchange.idle();
    }
    // Must come before join, since the audio loop has no other way to end.
    messageDone = true;
    audio.join();

    // Whatever is left over arrives once the audio side has stopped.
    std::vector<float> profDb(PROFN);
    double profFs = 0.0;
    const auto last = exchange.applyInboxWaiting(profDb.data(), profFs);
    if (last == InboxCommand::take)
    {
        EXPECT_TRUE(consistent(profDb.data(), profFs));
    }

    EXPECT_EQ(audioFaults.load(), 0);
    EXPECT_EQ(messageFaults, 0);
    // Block 0 already posts, so one pass of the audio loop is enough for this.
    EXPECT_GT(outcomesPosted.load(), 0);
    // How often each side got through depends on the scheduler; only consistency is asserted.
    RecordProperty("inboxTaken", inboxTaken.load());
    RecordProperty("learnedSeen", learnedSeen);
    RecordProperty("bandsSeen", bandsSeen);
}

} // namespace denoise
