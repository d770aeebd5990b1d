/*
 * Runs learned and incoming noise profiles through the exchange between the audio side and the
 * page. Outcomes of a LEARN enter by postOutcome() and leave once through posts() or addPosts().
 * Profiles from outside enter by message() or restoreText() and reach the working profile when the
 * audio side calls applyInbox(). A kept copy serves stateText() and answers requests for the
 * profile. The last test works on a LearnOutbox directly and posts while its lock is held.
 */
#include "denoise/engine/ProfileExchange.h"
#include "denoise/engine/ProfileText.h"

#include <gtest/gtest.h>

#include <vector>

namespace denoise
{

namespace
{

using profile::PROFN;

std::vector<float> flat(float level)
{
    return std::vector<float>(PROFN, level);
}

// The audio side's working profile.
struct Working
{
    // The starting level 0 and rate 0 are values no test here sends, so a match with sent values
    // shows that applyInbox() wrote them.
    std::vector<float> db = std::vector<float>(PROFN, 0.0f);
    double fs = 0.0;
};

juce::var profileMessage(float level, double fs)
{
    juce::Array<juce::var> db;
    for (int i = 0; i < PROFN; ++i)
        db.add(static_cast<double>(level));
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty("type", "profile");
    o->setProperty("fs", fs);
    o->setProperty("db", db);
    // juce::var takes its own reference to the object, so the object lives on after the local
    // pointer goes.
    return juce::var(o.get());
}

juce::var typeMessage(const char* type)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty("type", type);
    return juce::var(o.get());
}

// Which post a message is: "empty", "short", "learned", "quiet" or "none".
juce::String postKind(const juce::var& post)
{
    // The order matters: a short post also carries "empty", so "short" has to be looked for first.
    if (post.hasProperty("short"))
        return "short";
    if (post.hasProperty("empty"))
        return "empty";
    if (post.hasProperty("none"))
        return "none";
    if (post.hasProperty("quiet"))
        return "quiet";
    // A short post has "seconds" too, and a quiet one has "db"; it takes both to tell a learned
    // post.
    if (post.hasProperty("seconds") && post.hasProperty("db"))
        return "learned";
    return "?";
}

std::vector<juce::String> kinds(const juce::Array<juce::var>& posts)
{
    std::vector<juce::String> k;
    for (const auto& p : posts)
        k.push_back(postKind(p));
    return k;
}

using Kinds = std::vector<juce::String>;

} // namespace

TEST(ProfileExchange, NothingHappenedNothingPosted)
{
    ProfileExchange x;
    EXPECT_EQ(x.idle(), 0);
    EXPECT_TRUE(x.posts().isEmpty());
    EXPECT_TRUE(x.stateText().isEmpty());

    juce::DynamicObject record;
    x.addPosts(record);
    EXPECT_FALSE(record.hasProperty("post"));
}

TEST(ProfileExchange, LearnOutcomesReachThePageOnce)
{
    struct Case
    {
        LearnOutcome kind;
        Kinds posted;
    };
    const Case cases[] = {
        { LearnOutcome::empty, { "empty" } },
        { LearnOutcome::tooShort, { "short" } },
        { LearnOutcome::learned, { "learned" } },
    };
    for (const auto& c : cases)
    {
        ProfileExchange x;
        const auto db = flat(-90.0f);
        x.postOutcome(c.kind, 0.3, db.data(), 48000.0);
        EXPECT_FALSE(x.outcomePending());
        // The first idle() collects the outcome and reports its kind as a number; the second finds
        // nothing new and gives 0. The post itself stays ready for posts().
        EXPECT_EQ(x.idle(), static_cast<int>(c.kind));
        EXPECT_EQ(x.idle(), 0);

        const auto posts = x.posts();
        EXPECT_EQ(kinds(posts), c.posted);
        if (c.kind == LearnOutcome::tooShort)
        {
            EXPECT_NEAR(static_cast<double>(posts[0]["seconds"]), 0.3, 1e-6);
            EXPECT_DOUBLE_EQ(static_cast<double>(posts[0]["need"]), 0.5);
        }
        EXPECT_TRUE(x.posts().isEmpty());
        // Only a learned profile is kept.
        EXPECT_EQ(x.stateText().isEmpty(), c.kind != LearnOutcome::learned);
    }
}

TEST(ProfileExchange, ALearnedProfileIsKeptWithItsSecondsAndSavedAsText)
{
    ProfileExchange x;
    // -87.25 is exact in binary and in whole hundredths, so the levels can be compared for
    // equality after the trip through text.
    const auto db = flat(-87.25f);
    x.postOutcome(LearnOutcome::learned, 2.5, db.data(), 44100.0);

    juce::DynamicObject record;
    x.addPosts(record);
    const auto* posts = record.getProperty("post").getArray();
    ASSERT_NE(posts, nullptr);
    ASSERT_EQ(posts->size(), 1);
    const auto& p = posts->getReference(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(p["fs"]), 44100.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(p["seconds"]), 2.5);
    EXPECT_EQ(p["db"].size(), PROFN);

    const auto back = profile::readText(x.stateText());
    ASSERT_EQ(back.kind, profile::Update::Kind::take);
    EXPECT_EQ(back.db, db);
    EXPECT_DOUBLE_EQ(back.fs, 44100.0);
}

TEST(ProfileExchange, TheLaterOfTwoUncollectedOutcomesWins)
{
    ProfileExchange x;
    const auto first = flat(-80.0f), second = flat(-70.0f);
    x.postOutcome(LearnOutcome::learned, 1.0, first.data(), 48000.0);
    x.postOutcome(LearnOutcome::learned, 2.0, second.data(), 96000.0);

    // Both outcomes came before a collection, so the second has to replace levels, rate and
    // seconds together, with no mix of the two.
    const auto posts = x.posts();
    ASSERT_EQ(kinds(posts), (Kinds { "learned" }));
    EXPECT_DOUBLE_EQ(static_cast<double>(posts[0]["fs"]), 96000.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(posts[0]["seconds"]), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(posts[0]["db"][100]), -70.0);
    EXPECT_EQ(profile::readText(x.stateText()).db, second);

    // A short LEARN after a good one replaces the news, not the kept profile.
    ProfileExchange y;
    y.postOutcome(LearnOutcome::learned, 1.0, first.data(), 48000.0);
    y.postOutcome(LearnOutcome::tooShort, 0.2, first.data(), 48000.0);
    EXPECT_EQ(kinds(y.posts()), (Kinds { "short" }));
    // The learned outcome was replaced before it was collected, so its profile never became the
    // kept one and there is no text to save.
    EXPECT_TRUE(y.stateText().isEmpty());
}

TEST(ProfileExchange, AskingForTheProfile)
{
    ProfileExchange x;
    x.message(typeMessage("wantProfile"));
    EXPECT_EQ(kinds(x.posts()), (Kinds { "none" }));
    EXPECT_TRUE(x.posts().isEmpty()) << "one request, one answer";

    x.message(profileMessage(-65.0f, 48000.0));
    x.message(typeMessage("wantProfile"));
    const auto posts = x.posts();
    // A profile sent on request is marked quiet, which sets it apart from one just learned.
    ASSERT_EQ(kinds(posts), (Kinds { "quiet" }));
    EXPECT_DOUBLE_EQ(static_cast<double>(posts[0]["fs"]), 48000.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(posts[0]["db"][0]), -65.0);
}

TEST(ProfileExchange, PostsComeInTheirOrder)
{
    const auto kept = flat(-60.0f), learned = flat(-75.0f);

    // An empty LEARN and a request: the news first, then the profile.
    ProfileExchange a;
    a.take(kept.data(), 48000.0);
    a.requestProfile();
    // An empty outcome carries no profile, so a null pointer and a rate of 0 will do.
    a.postOutcome(LearnOutcome::empty, 0.0, nullptr, 0.0);
    EXPECT_EQ(kinds(a.posts()), (Kinds { "empty", "quiet" }));

    // A request that meets a freshly learned profile is answered by the next report.
    ProfileExchange b;
    b.requestProfile();
    b.postOutcome(LearnOutcome::learned, 1.5, learned.data(), 48000.0);
    // The request is put off, not dropped: the learned post already holds the levels, and the
    // quiet one follows on the next call.
    EXPECT_EQ(kinds(b.posts()), (Kinds { "learned" }));
    EXPECT_EQ(kinds(b.posts()), (Kinds { "quiet" }));
    EXPECT_TRUE(b.posts().isEmpty());

    // A short LEARN and a request with nothing kept.
    ProfileExchange c;
    c.requestProfile();
    c.postOutcome(LearnOutcome::tooShort, 0.25, nullptr, 0.0);
    EXPECT_EQ(kinds(c.posts()), (Kinds { "short", "none" }));
}

TEST(ProfileExchange, ProfilesFromOutsideReachTheAudioSideThroughTheInbox)
{
    ProfileExchange x;
    Working w;
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::none);

    // message() keeps the profile on its own side at once and leaves a command in the inbox. The
    // working levels and rate change when applyInbox() runs, and a command is given out once.
    x.message(profileMessage(-55.0f, 32000.0));
    EXPECT_FALSE(x.stateText().isEmpty()) << "kept at once";
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::take);
    EXPECT_EQ(w.db, flat(-55.0f));
    EXPECT_DOUBLE_EQ(w.fs, 32000.0);
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::none);

    x.message(juce::JSON::parse(R"({"type": "profile", "clear": true})"));
    EXPECT_TRUE(x.stateText().isEmpty());
    EXPECT_EQ(x.applyInboxWaiting(w.db.data(), w.fs), InboxCommand::clear);
    EXPECT_EQ(w.db, flat(-55.0f)) << "a clear leaves the levels alone";

    // A newer command replaces one not yet applied.
    x.message(profileMessage(-50.0f, 48000.0));
    // The inbox holds one command: after a take and a clear just the clear arrives, after a clear
    // and a take just the take.
    x.message(juce::JSON::parse(R"({"type": "profile", "clear": true})"));
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::clear);
    x.message(juce::JSON::parse(R"({"type": "profile", "clear": true})"));
    x.message(profileMessage(-45.0f, 48000.0));
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::take);
    EXPECT_EQ(w.db, flat(-45.0f));
}

TEST(ProfileExchange, BadMessagesChangeNothing)
{
    ProfileExchange x;
    Working w;
    x.message(profileMessage(-55.0f, 48000.0));
    // Empties the inbox and settles the kept text, so a command or change seen below could come
    // only from a bad message.
    x.applyInbox(w.db.data(), w.fs);
    const auto text = x.stateText();

    // The first rate lies just under 8000, and the level of 2e6 is past the limit of a million.
    // The next two have other types, and the last two are no objects at all.
    x.message(profileMessage(-40.0f, 7999.0));
    x.message(profileMessage(2e6f, 48000.0));
    x.message(typeMessage("set"));
    x.message(typeMessage("profiles"));
    x.message(juce::var());
    x.message(juce::var(42));
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::none);
    EXPECT_EQ(x.stateText(), text);
    EXPECT_TRUE(x.posts().isEmpty());
}

TEST(ProfileExchange, RestoringState)
{
    ProfileExchange x;
    Working w;
    const auto db = flat(-99.99f);

    // A restored text goes the same way as a message: the profile is kept and also waits in the
    // inbox as a take.
    x.restoreText(profile::writeText(db.data(), 48000.0));
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::take);
    EXPECT_EQ(w.db, db);
    EXPECT_EQ(x.stateText(), profile::writeText(db.data(), 48000.0));

    // A profile text with a bad rate changes nothing.
    x.restoreText(profile::writeText(db.data(), 1000.0));
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::none);
    // The refused text leaves the profile kept before it in place.
    EXPECT_FALSE(x.stateText().isEmpty());

    // A state without a profile clears it.
    x.restoreText(juce::String());
    EXPECT_EQ(x.applyInbox(w.db.data(), w.fs), InboxCommand::clear);
    EXPECT_TRUE(x.stateText().isEmpty());
}

TEST(LearnOutbox, ABusyOutboxKeepsTheOutcomePendingUntilARetryGetsThrough)
{
    LearnOutbox box;
    const auto early = flat(-80.0f), late = flat(-70.0f);
    std::vector<float> collected;

    box.post(LearnOutcome::empty, 0.0, nullptr, 0.0);
    // collect() runs the callback with the lock held, and the post inside comes from the same
    // thread, so a post that waited for the lock would never return. The outcome is marked as
    // pending instead, and a retry in there fares no better.
    const auto kind = box.collect([&](const LearnOutbox::Collected&) {
        // The message thread holds the lock here: a post from the audio side must not wait.
        box.post(LearnOutcome::learned, 1.0, early.data(), 48000.0);
        EXPECT_TRUE(box.pending());
        box.retry(early.data(), 48000.0);
        EXPECT_TRUE(box.pending());
    });
    EXPECT_EQ(kind, LearnOutcome::empty);
    // The pending outcome has not entered the box yet, so a second collect() finds nothing.
    EXPECT_EQ(box.collect([](const LearnOutbox::Collected&) {}), LearnOutcome::none);

    // The retry sends the profile as it is at the retry.
    box.retry(late.data(), 44100.0);
    EXPECT_FALSE(box.pending());
    const auto again = box.collect([&](const LearnOutbox::Collected& c) {
        EXPECT_DOUBLE_EQ(c.seconds, 1.0);
        EXPECT_DOUBLE_EQ(c.fs, 44100.0);
        // The levels are copied inside the callback, while the lock keeps a post from changing
        // them.
        collected.assign(c.db, c.db + PROFN);
    });
    EXPECT_EQ(again, LearnOutcome::learned);
    EXPECT_EQ(collected, late);

    box.retry(early.data(), 48000.0);
    EXPECT_EQ(box.collect([](const LearnOutbox::Collected&) {}), LearnOutcome::none) << "nothing pending";
}

} // namespace denoise
