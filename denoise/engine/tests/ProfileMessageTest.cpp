/*
 * Checks how profile messages are read and how posts are built. readMessage() turns a var into an
 * Update that says take, clear or ignore, and a take comes with the sample rate and PROFN levels.
 * Most tests spoil one part of a good message and look at the verdict. The post functions are
 * checked for their fields and order, and one post goes through JSON text and back into
 * readMessage() to tie both directions together.
 */
#include "denoise/engine/ProfileMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace denoise::profile
{

namespace
{

using Kind = Update::Kind;

juce::var profileMessage(int levels, juce::var fs, std::function<juce::var(int)> level = {})
{
    juce::Array<juce::var> db;
    // Without a level function the levels run from -70 to -69.51, within range and in whole
    // hundredths, so the part a test changes decides the result.
    for (int i = 0; i < levels; ++i)
        db.add(level ? level(i) : juce::var(-70.0 + 0.01 * (i % 50)));
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty("type", "profile");
    o->setProperty("fs", fs);
    o->setProperty("db", db);
    return juce::var(o.get());
}

juce::var withOneLevel(juce::var v)
{
    // Level 7 alone differs, so its neighbour can show that the others are read as sent.
    return profileMessage(PROFN, 48000.0, [v](int i) { return i == 7 ? v : juce::var(-70.0); });
}

std::vector<juce::String> keysOf(const juce::var& v)
{
    std::vector<juce::String> keys;
    // A value that holds no object gives an empty list.
    if (auto* o = v.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.push_back(p.name.toString());
    return keys;
}

} // namespace

TEST(ProfileMessage, TakesOnlyAFullProfileAtASampleRateInRange)
{
    struct Case
    {
        int levels;
        juce::var fs;
        Kind kind;
    };
    // The rate has to be a number: the text "48000" is refused, while an int or int64 is as good
    // as a double. The range is checked without rounding, so 7999.999 and 768000.5 fail. One level
    // too few or too many rejects the whole profile.
    const Case cases[] = {
        { PROFN, 48000.0, Kind::take },
        { PROFN, 8000, Kind::take },
        { PROFN, 768000, Kind::take },
        { PROFN, juce::var(static_cast<juce::int64>(44100)), Kind::take },
        { PROFN, 7999, Kind::ignore },
        { PROFN, 7999.999, Kind::ignore },
        { PROFN, 768000.5, Kind::ignore },
        { PROFN, "48000", Kind::ignore },
        { PROFN, juce::var(), Kind::ignore },
        { PROFN - 1, 48000.0, Kind::ignore },
        { PROFN + 1, 48000.0, Kind::ignore },
        { 0, 48000.0, Kind::ignore },
    };
    for (const auto& c : cases)
    {
        const auto r = readMessage(profileMessage(c.levels, c.fs));
        EXPECT_EQ(r.kind, c.kind) << c.levels << " levels at " << c.fs.toString();
        if (r.kind == Kind::take)
        {
            EXPECT_DOUBLE_EQ(r.fs, static_cast<double>(c.fs));
            EXPECT_EQ(static_cast<int>(r.db.size()), PROFN);
        }
    }
}

TEST(ProfileMessage, ShapesThatAreNoProfileAreIgnored)
{
    juce::DynamicObject::Ptr notArray = new juce::DynamicObject();
    notArray->setProperty("type", "profile");
    notArray->setProperty("fs", 48000.0);
    notArray->setProperty("db", "0 0 0");

    auto otherType = profileMessage(PROFN, 48000.0);
    // getDynamicObject() gives the object the var holds, so the edit changes otherType itself.
    // Apart from its type it is a profile that would be taken.
    otherType.getDynamicObject()->setProperty("type", "profiles");
    auto noType = profileMessage(PROFN, 48000.0);
    noType.getDynamicObject()->removeProperty("type");

    EXPECT_EQ(readMessage(juce::var(notArray.get())).kind, Kind::ignore);
    EXPECT_EQ(readMessage(otherType).kind, Kind::ignore);
    EXPECT_EQ(readMessage(noType).kind, Kind::ignore);
    EXPECT_EQ(readMessage(juce::var()).kind, Kind::ignore);
    EXPECT_EQ(readMessage(juce::var("profile")).kind, Kind::ignore);
    EXPECT_EQ(readMessage(juce::JSON::parse(R"({"type": "profile"})")).kind, Kind::ignore);
}

TEST(ProfileMessage, ClearTrueAsksForAClear)
{
    EXPECT_EQ(readMessage(juce::JSON::parse(R"({"type": "profile", "clear": true})")).kind, Kind::clear);

    auto notClear = profileMessage(PROFN, 48000.0);
    // A clear of false does not count, and the message is read as a profile. That works here and
    // fails below, where fs and db are absent.
    notClear.getDynamicObject()->setProperty("clear", false);
    EXPECT_EQ(readMessage(notClear).kind, Kind::take);
    EXPECT_EQ(readMessage(juce::JSON::parse(R"({"type": "profile", "clear": false})")).kind, Kind::ignore);
}

TEST(ProfileMessage, LevelsMustLieWithinAMillionAndAreClampedAndRounded)
{
    struct Case
    {
        juce::var v;
        Kind kind;
        float read;
    };
    // 0.125 is exact in binary and times 100 is exactly 12.5, a true half, which goes to 13 and so
    // to 0.13. 75 is well within the million and is clamped to 60, but at 1e6 the message as a
    // whole is ignored.
    const Case cases[] = {
        { 0.125, Kind::take, 0.13f }, // halves away from zero
        { -0.125, Kind::take, -0.13f },
        { 0.625, Kind::take, 0.63f },
        { -2.375, Kind::take, -2.38f },
        { 12.3449, Kind::take, 12.34f },
        { 75.0, Kind::take, 60.0f },
        { 999999.0, Kind::take, 60.0f },
        { -999999.0, Kind::take, -200.0f },
        { -250.004, Kind::take, -200.0f },
        { 3, Kind::take, 3.0f },
        { 1e6, Kind::ignore, 0.0f },
        { -1e6, Kind::ignore, 0.0f },
        { 1e300, Kind::ignore, 0.0f },
        { std::numeric_limits<double>::quiet_NaN(), Kind::ignore, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto r = readMessage(withOneLevel(c.v));
        EXPECT_EQ(r.kind, c.kind) << c.v.toString();
        if (r.kind == Kind::take)
        {
            EXPECT_FLOAT_EQ(r.db[7], c.read) << c.v.toString();
            EXPECT_FLOAT_EQ(r.db[6], -70.0f);
        }
    }
}

TEST(ProfileMessage, LearnPostsCarryTheirFieldsInOrder)
{
    using Keys = std::vector<juce::String>;
    EXPECT_EQ(keysOf(emptyPost()), (Keys { "type", "empty" }));
    EXPECT_EQ(emptyPost()["type"].toString(), "profile");
    EXPECT_TRUE(emptyPost()["empty"].isBool());

    const auto s = shortPost(0.3);
    // A short post is an empty one with more to say, so a reader that looks just for "empty" still
    // learns that there is no new profile.
    EXPECT_EQ(keysOf(s), (Keys { "type", "empty", "short", "seconds", "need" }));
    EXPECT_TRUE(static_cast<bool>(s["empty"]));
    EXPECT_TRUE(static_cast<bool>(s["short"]));
    EXPECT_DOUBLE_EQ(static_cast<double>(s["seconds"]), 0.3);
    EXPECT_DOUBLE_EQ(static_cast<double>(s["need"]), 0.5);

    EXPECT_EQ(keysOf(nonePost()), (Keys { "type", "none" }));
    EXPECT_TRUE(static_cast<bool>(nonePost()["none"]));
}

TEST(ProfileMessage, ProfilePostsCarryTheLevelsAndHowTheyCame)
{
    std::vector<float> db(PROFN);
    // Steps of 0.25 are exact in float, in double and in whole hundredths, so the comparisons
    // below can ask for equality even after JSON and the rounding on reading.
    for (int i = 0; i < PROFN; ++i)
        db[static_cast<size_t>(i)] = -100.0f + 0.25f * static_cast<float>(i % 9);

    const auto learned = learnedPost(db.data(), 48000.0, 2.5);
    const auto asked = requestedPost(db.data(), 44100.0);
    using Keys = std::vector<juce::String>;
    EXPECT_EQ(keysOf(learned), (Keys { "type", "fs", "db", "seconds" }));
    EXPECT_EQ(keysOf(asked), (Keys { "type", "fs", "db", "quiet" }));
    EXPECT_DOUBLE_EQ(static_cast<double>(learned["seconds"]), 2.5);
    EXPECT_TRUE(static_cast<bool>(asked["quiet"]));
    EXPECT_DOUBLE_EQ(static_cast<double>(asked["fs"]), 44100.0);

    const auto* list = learned["db"].getArray();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), PROFN);
    for (int i = 0; i < PROFN; ++i)
        EXPECT_EQ(static_cast<float>(static_cast<double>(list->getReference(i))), db[static_cast<size_t>(i)]);

    // What the page sends back of a posted profile is taken unchanged.
    auto back = juce::JSON::parse(juce::JSON::toString(asked));
    back.getDynamicObject()->removeProperty("quiet");
    const auto r = readMessage(back);
    ASSERT_EQ(r.kind, Kind::take);
    EXPECT_DOUBLE_EQ(r.fs, 44100.0);
    EXPECT_EQ(r.db, db);
}

} // namespace denoise::profile
