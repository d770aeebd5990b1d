// The whole product on the audio path: after prepare, processBlock must neither allocate, free
// nor take a blocking lock, whatever the host and the page do between blocks.
#include "tests/support/AudioThreadWatch.h"

#include "denoise/Plugin.h"
#include "denoise/engine/DenoiseEngine.h"
#include "denoise/tests/support/ShellRig.h"
#include "Shared/vst3/QiroFx/VarnEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace
{

// Keeps the compiler from removing an allocation whose result is otherwise unused.
void keep(const void* p)
{
    asm volatile(""
                 :
                 : "g"(p)
                 : "memory");
}

struct Layout
{
    const char* name;
    juce::AudioChannelSet in, out;
};

// One product instance, prepared, fed block by block with only processBlock being watched.
class WatchedRun
{
public:
    WatchedRun(double rate, int maxBlock, const Layout& layout, juce::int64 seed)
        : material(seed), buffer(2, maxBlock), sampleRate(rate)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(layout.in);
        buses.outputBuses.add(layout.out);
        EXPECT_TRUE(processor.setBusesLayout(buses)) << layout.name;
        processor.setPlayHead(&head);
        processor.prepareToPlay(rate, maxBlock);
        // An open editor: the screen data is computed too.
        processor.engine->watchScreen(true);
        material.chooseAny();
    }

    ~WatchedRun() { processor.setPlayHead(nullptr); }

    // One block of n samples; returns what processBlock did.
    rt::Tally block(int n)
    {
        buffer.setSize(2, n, false, false, true);
        material.fill(buffer, n);
        head.ppq += n / sampleRate * 97.0 / 60.0;

        rt::startWatching();
        processor.processBlock(buffer, midi);
        const auto tally = rt::stopWatching();

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                if (!std::isfinite(buffer.getSample(c, i)))
                    ++nonFinite;
        return tally;
    }

    qiro::Engine& engine() { return *processor.engine; }

    qiro::ShellProcessor processor;
    rig::RunningPlayHead head;
    rig::Material material;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double sampleRate;
    long nonFinite = 0;
};

// Block sizes from 1 to max: the chunk edges, the extremes and random lengths between.
int blockSize(juce::Random& random, int maxBlock)
{
    static const int edges[] = { 1, 2, 127, 128, 129, 255, 256, 257, 511, 512, 1000, 4095, 4096 };
    const int pick = random.nextInt(3) == 0 ? edges[random.nextInt((int) std::size(edges))]
                                            : 1 + random.nextInt(maxBlock);
    return std::min(pick, maxBlock);
}

// What the host and the page do between blocks (on the message thread): automation, LEARN,
// LISTEN, profiles, meters, the shell's timer and state saving and loading.
void betweenBlocks(WatchedRun& run, int block, juce::Random& random, const juce::MemoryBlock& profileState)
{
    auto& p = run.processor;
    if (block % 3 == 0)
    {
        rig::setParam(p, "reduction", rig::within(denoise::REDUCTION, random.nextFloat()));
        rig::setParam(p, "threshold", rig::within(denoise::THRESHOLD, random.nextFloat()));
    }
    if (block % 17 == 5)
        rig::setParam(p, "bypass", rig::getParam(p, "bypass") > 0.5f ? 0.0f : 1.0f);

    switch (block)
    {
        case 10: rig::setSwitch(run.engine(), "learn", true); break; // a long LEARN: learned
        case 130: rig::setSwitch(run.engine(), "learn", false); break;
        case 140: rig::setSwitch(run.engine(), "learn", true); break; // a very short one: empty
        case 141: rig::setSwitch(run.engine(), "learn", false); break;
        case 150: rig::setSwitch(run.engine(), "learn", true); break; // a short one
        case 160: rig::setSwitch(run.engine(), "learn", false); break;
        case 60: rig::setSwitch(run.engine(), "listen", true); break;
        case 90: rig::setSwitch(run.engine(), "listen", false); break;
        case 170: run.engine().receive(rig::profileMessage(48000.0, rig::hissLevel)); break;
        case 175: rig::send(run.engine(), R"({"type":"wantProfile"})"); break;
        case 180: rig::send(run.engine(), R"({"type":"profile","clear":true})"); break;
        case 185: rig::send(run.engine(), R"({"type":"profile","fs":7999,"db":[1,2,3]})"); break;
        case 190: p.setStateInformation(profileState.getData(), (int) profileState.getSize()); break;
        case 200: run.engine().restoreText({}); break;
        case 205: run.engine().restoreText(rig::profileText(96000.0, rig::hissLevel)); break;
        case 210: rig::setSwitch(run.engine(), "listen", true); break;
        case 215: rig::setSwitch(run.engine(), "learn", true); break; // LEARN while LISTEN is on
        case 250: rig::setSwitch(run.engine(), "learn", false); break;
        case 255: rig::setSwitch(run.engine(), "listen", false); break;
        default: break;
    }

    if (block % 5 == 0)
    {
        juce::DynamicObject record;
        run.engine().meter(record);
    }
    if (block % 7 == 0)
        p.timerCallback();
    if (block % 50 == 49)
    {
        juce::MemoryBlock saved;
        p.getStateInformation(saved);
    }
}

// A stored state that carries a profile, as a project saved after LEARN would.
juce::MemoryBlock stateWithProfile()
{
    qiro::ShellProcessor source;
    source.engine->restoreText(rig::profileText(48000.0, rig::hissLevel));
    rig::setParam(source, "reduction", 30.0f);
    juce::MemoryBlock block;
    source.getStateInformation(block);
    return block;
}

TEST(ShellRealTime, WatchSeesAllocationsAndLocks)
{
    rt::startWatching();
    keep(juce::String("long enough to need memory of its own").toRawUTF8());
    auto* array = new float[300];
    keep(array);
    delete[] array;
    std::vector<double> vector(100);
    keep(vector.data());
    const auto seen = rt::stopWatching();
    EXPECT_GE(seen.allocations, 2);
    EXPECT_GE(seen.frees, 1);

    if (!rt::watchesLibc())
        GTEST_SKIP() << "malloc and locks are the sanitizer's in this build";

    juce::CriticalSection section;
    std::mutex mutex;
    rt::startWatching();
    void* raw = std::malloc(64);
    keep(raw);
    std::free(raw);
    section.enter();
    section.exit();
    mutex.lock();
    mutex.unlock();
    const auto libc = rt::stopWatching();
    EXPECT_EQ(libc.allocations, 1);
    EXPECT_EQ(libc.frees, 1);
    EXPECT_EQ(libc.locks, 2);
}

TEST(ShellRealTime, SteadyStateAllocatesNothingAndTakesNoLock)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const struct
    {
        double rate;
        Layout layout;
    } sessions[] = {
        { 44100.0, { "stereo", stereo, stereo } },
        { 48000.0, { "stereo", stereo, stereo } },
        { 96000.0, { "stereo", stereo, stereo } },
        { 192000.0, { "stereo", stereo, stereo } },
        { 48000.0, { "mono", mono, mono } },
        { 48000.0, { "mono in, stereo out", mono, stereo } },
    };
    constexpr int MAX_BLOCK = 4096;
    const auto profileState = stateWithProfile();

    for (const auto& session : sessions)
    {
        SCOPED_TRACE(testing::Message() << session.rate << " Hz, " << session.layout.name);
        WatchedRun run(session.rate, MAX_BLOCK, session.layout, 7);
        juce::Random random(11);
        rt::Tally total;
        int worstBlock = -1;
        for (int block = 0; block < 300; ++block)
        {
            betweenBlocks(run, block, random, profileState);
            if (block % 11 == 0)
                run.material.chooseAny();
            const auto seen = run.block(blockSize(random, MAX_BLOCK));
            if ((seen.allocations || seen.frees || seen.locks) && worstBlock < 0)
                worstBlock = block;
            total.allocations += seen.allocations;
            total.frees += seen.frees;
            total.locks += seen.locks;
        }
        EXPECT_EQ(total.allocations, 0) << "first at block " << worstBlock;
        EXPECT_EQ(total.frees, 0) << "first at block " << worstBlock;
        EXPECT_EQ(total.locks, 0) << "first at block " << worstBlock;
        EXPECT_EQ(run.nonFinite, 0);
    }
}

// The edition holds quality fixed, so the window swaps are driven through the adapter with a
// fourth host value mapped onto quality: each change fades, switches the delay and swaps the
// window set inside run, with LEARN and LISTEN switched across the swaps.
TEST(ShellRealTime, QualitySwapsInsideTheEngineAllocateNothing)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        auto map = denoise::editionMap();
        map.add(3, denoise::QUALITY);
        qiro::VarnEngine engine(std::move(map), std::make_unique<denoise::Engine>());
        constexpr int MAX_BLOCK = 4096;
        float params[] = { 20.0f, 4.0f, 0.0f, 1.0f };
        engine.prepare(rate, MAX_BLOCK, 2);
        engine.watchScreen(true);
        engine.latencyOf(params);

        rig::Material material(9);
        material.choose(rig::Material::Noise);
        juce::AudioBuffer<float> buffer(2, MAX_BLOCK);
        juce::Random random(5);
        std::set<int> latencies;
        rt::Tally total;
        for (int block = 0; block < 400; ++block)
        {
            if (block % 40 == 20)
                params[3] = (float) ((block / 40) % 3);
            if (block == 50)
                rig::setSwitch(engine, "learn", true);
            if (block == 150)
                rig::setSwitch(engine, "learn", false);
            if (block == 100)
                rig::setSwitch(engine, "listen", true);
            if (block == 230)
                rig::setSwitch(engine, "listen", false);
            if (block % 5 == 0)
            {
                juce::DynamicObject record;
                engine.meter(record);
                engine.idle(params);
            }

            const int n = blockSize(random, MAX_BLOCK);
            buffer.setSize(2, n, false, false, true);
            material.fill(buffer, n);
            rt::startWatching();
            engine.process(buffer, params, {});
            const auto seen = rt::stopWatching();
            total.allocations += seen.allocations;
            total.frees += seen.frees;
            total.locks += seen.locks;
            latencies.insert(engine.latency());
        }
        EXPECT_EQ(total.allocations, 0);
        EXPECT_EQ(total.frees, 0);
        EXPECT_EQ(total.locks, 0);
        EXPECT_EQ(latencies.size(), 3u) << "every window size was in use";
    }
}

// The same promise while the message thread works at the same time as the audio thread, as in
// a host: automation, switches, profiles, meters, the shell's timer and state saving and loading
// run concurrently with the blocks. Threaded, so the thread sanitizer pass runs it as well.
TEST(ShellRealTimeThreads, AudioPathStaysQuietWhileTheMessageThreadWorks)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    WatchedRun run(48000.0, 1024, { "stereo", stereo, stereo }, 13);
    const auto profileState = stateWithProfile();
    std::atomic<bool> done { false };
    rt::Tally total;

    std::thread audio(
        [&] {
            juce::Random random(3);
            for (int block = 0; block < 1500; ++block)
            {
                const auto seen = run.block(blockSize(random, 1024));
                total.allocations += seen.allocations;
                total.frees += seen.frees;
                total.locks += seen.locks;
            }
            done = true;
        });

    juce::Random random(17);
    for (int step = 0; !done; ++step)
    {
        betweenBlocks(run, step % 300, random, profileState);
        std::this_thread::yield();
    }
    audio.join();

    EXPECT_EQ(total.allocations, 0);
    EXPECT_EQ(total.frees, 0);
    EXPECT_EQ(total.locks, 0);
    EXPECT_EQ(run.nonFinite, 0);
}

// The one allocation the audio path may make: a block longer than prepareToPlay announced
// grows the shell's buffers once; the blocks after it are quiet again and processed normally.
TEST(ShellRealTime, OnlyABlockLongerThanAnnouncedGrowsTheBuffers)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    WatchedRun run(48000.0, 256, { "stereo", stereo, stereo }, 3);
    run.material.choose(rig::Material::Tone);

    EXPECT_EQ(run.block(256).allocations, 0);
    const auto growth = run.block(1000);
    if (rt::watchesLibc()) // the buffers grow through malloc, which the sanitizers keep to themselves
    {
        EXPECT_GT(growth.allocations, 0);
    }
    long after = 0;
    for (int n : { 1000, 700, 256, 1, 999 })
    {
        const auto seen = run.block(n);
        after += seen.allocations + seen.frees + seen.locks;
    }
    EXPECT_EQ(after, 0);
    EXPECT_EQ(run.nonFinite, 0);
    float energy = 0.0f;
    for (int i = 0; i < run.buffer.getNumSamples(); ++i)
        energy += std::abs(run.buffer.getSample(0, i));
    EXPECT_GT(energy, 0.0f);
}

} // namespace
