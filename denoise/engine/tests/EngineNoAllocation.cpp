// A program of its own: it replaces the global allocation functions to count what the audio
// path allocates.
#include "EngineReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local int allocations = 0;
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (armed)
        ++allocations;
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new[](std::size_t size)
{
    return operator new(size);
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete[](void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace denoise::test
{
namespace
{

// Message-side calls are made with the counter off: only the audio path is counted.
struct Unarmed
{
    Unarmed() { armed = false; }
    ~Unarmed() { armed = true; }
};

TEST(EngineRealTime, LearnProfilesListenAndScreenDataAllocateNothingOnTheAudioPath)
{
    Settings s = defaultSettings();
    s[MODE] = 0.0f;
    EngineDriver d(48000.0, s);
    const Stereo noise = whiteNoise(1 << 16, 0.02, 51);
    juce::AudioBuffer<float> buf(2, 512);
    const auto play = [&](int block) {
        const size_t off = static_cast<size_t>(block % 120) * 512;
        std::copy_n(noise.L.data() + off, 512, buf.getWritePointer(0));
        std::copy_n(noise.R.data() + off, 512, buf.getWritePointer(1));
        d.engine.process(buf, s.data(), d.host);
    };
    for (int block = 0; block < 20; ++block)
        play(block);

    armed = true;
    juce::String("long enough to need memory of its own").hashCode();
    armed = false;
    ASSERT_GT(allocations, 0);
    allocations = 0;

    juce::String learned;
    armed = true;
    for (int block = 0; block < 600; ++block)
    {
        {
            Unarmed off;
            if (block == 10)
                d.setSwitch("learn", true);
            if (block == 12)
                d.setSwitch("learn", false); // empty
            if (block == 20)
                d.setSwitch("learn", true);
            if (block == 150)
                d.setSwitch("learn", false); // learned
            if (block == 160)
                learned = d.engine.stateText();
            if (block == 200)
                d.engine.receive(profileMessage(flatProfile(-60.0f), 44100.0));
            if (block == 250)
                d.engine.restoreText({});
            if (block == 300)
                d.setSwitch("listen", true);
            if (block == 400)
                d.setSwitch("listen", false);
            if (block == 450)
                s[QUALITY] = 2.0f;
            if (block % 7 == 0)
                meterOf(d.engine);
        }
        play(block);
    }
    armed = false;
    EXPECT_EQ(allocations, 0);

    // The LEARN above really made a profile.
    EXPECT_EQ(juce::StringArray::fromTokens(learned, " ", "").size(), 2051);
}

} // namespace
} // namespace denoise::test
