#include "EngineReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace denoise::test
{
namespace
{

// Checks one record the page would be sent; returns false on anything malformed.
struct RecordCheck
{
    int bandSets = 0, learnedPosts = 0, otherPosts = 0;

    bool operator()(const juce::var& record)
    {
        if (!record.hasProperty("reduction") || !record.hasProperty("size"))
            return false;
        const double red = static_cast<double>(record["reduction"]);
        if (!(red >= 0.0 && red <= 40.5))
            return false;
        if (record.hasProperty("sIn"))
        {
            for (const char* key : { "sIn", "sOut", "sNoise", "sGain" })
                if (record[key].size() != BandMap::BANDS)
                    return false;
            ++bandSets;
        }
        for (const auto& post : postsOf(record))
        {
            if (post["type"].toString() != "profile")
                return false;
            if (post.hasProperty("db"))
            {
                const auto db = floatsOf(post["db"]);
                if (db.size() != static_cast<size_t>(profile::PROFN))
                    return false;
                const double fs = static_cast<double>(post["fs"]);
                if (fs != 48000.0 && fs != 44100.0)
                    return false;
                for (float v : db)
                    if (!(v >= -200.0f && v <= 60.0f))
                        return false;
            }
            (post.hasProperty("seconds") && post.hasProperty("db") ? learnedPosts : otherPosts) += 1;
        }
        return true;
    }
};

bool wellFormedText(const juce::String& text)
{
    return text.isEmpty() || juce::StringArray::fromTokens(text, " ", "").size() == 2051;
}

// The audio thread processes without pause while the message thread switches LEARN and LISTEN,
// reads the screen data, sends and asks for profiles, saves and restores the state and collects
// LEARN results. Under ThreadSanitizer this checks every hand-over between the two.
TEST(EngineThreads, AudioAndMessageThreadsShareTheEngineSafely)
{
    Settings settings = defaultSettings();
    settings[MODE] = 0.0f;
    EngineDriver d(48000.0, settings);
    const Stereo noise = whiteNoise(1 << 15, 0.02, 41);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio([&] {
        const int block = 256;
        juce::AudioBuffer<float> buf(2, block);
        size_t off = 0;
        while (!stop.load())
        {
            if (off + block > noise.size())
                off = 0;
            std::copy_n(noise.L.data() + off, block, buf.getWritePointer(0));
            std::copy_n(noise.R.data() + off, block, buf.getWritePointer(1));
            d.engine.process(buf, settings.data(), d.host);
            off += block;
            blocks.fetch_add(1);
        }
    });

    // Bounded by time and by rounds, so that a slow (instrumented) build stays short.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const int rounds = 8000;
    RecordCheck check;
    int badRecords = 0, badTexts = 0;
    juce::String saved;
    const auto sent = profileMessage(flatProfile(-70.0f), 44100.0);
    for (int i = 0; i < rounds && std::chrono::steady_clock::now() < until; ++i)
    {
        if (i % 80 == 0)
            d.setSwitch("learn", (i / 80) % 2 == 0);
        if (i % 13 == 0)
            d.setSwitch("listen", (i / 13) % 2 == 1);
        if (i % 11 == 0)
            d.engine.receive(sent);
        if (i % 5 == 0)
            d.engine.receive(typeMessage("wantProfile"));
        if (i % 3 == 0)
        {
            const auto text = d.engine.stateText();
            badTexts += wellFormedText(text) ? 0 : 1;
            if (text.isNotEmpty())
                saved = text;
        }
        if (i % 17 == 0)
            d.engine.restoreText(i % 34 == 0 ? saved : juce::String());
        d.engine.idle(settings.data());
        badRecords += check(meterOf(d.engine)) ? 0 : 1;
        // Let the audio thread run a few blocks between rounds.
        for (int wait = blocks.load() + 2; blocks.load() < wait && !stop.load();)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();

    EXPECT_EQ(badRecords, 0);
    EXPECT_EQ(badTexts, 0);
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(check.bandSets, 0);
    EXPECT_GT(check.otherPosts, 0);
}

} // namespace
} // namespace denoise::test
