/*
 * Checks that VarnEngine lays a short list of host parameters over a map's defaults and hands the
 * frame the full settings array at its entry points. Recording frames copy what they receive, and
 * the tests compare those copies with arrays worked out by hand. The engine owns the frame through
 * a unique_ptr while the test keeps a raw pointer to look inside, so that pointer is good only
 * while the engine lives. The last test runs idle and process on two threads to show that their
 * values stay apart.
 */
#include "FakeEngine.h"
#include "Shared/vst3/QiroFx/VarnEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qiro
{
namespace
{

using fx::test::FakeEngine;

// Records the settings values each entry point of the frame receives.
class RecordingEngine : public FakeEngine
{
public:
    // Each stays empty until its entry point is called, so an empty vector also proves that no
    // call came.
    std::vector<float> ranWith, latencyWith, idleWith, tailWith;
    juce::String text;

    int idle(const float* given) override
    {
        idleWith.assign(given, given + numSettings);
        return 7;
    }
    double tailSeconds(const float* given) override
    {
        tailWith.assign(given, given + numSettings);
        return 1.25;
    }
    juce::String stateText() override { return text; }
    // The prefix shows that the text went through the frame and back, not merely through a copy
    // held by the engine.
    void restoreText(const juce::String& t) override { text = "restored " + t; }

protected:
    int latencyFor() override
    {
        // Unlike idle and tailSeconds, this gets no argument: it reads the settings through p, so
        // it records what p holds at the moment of the call.
        latencyWith.assign(p, p + numSettings);
        return FakeEngine::latencyFor();
    }
    void run(double* L, double* R, int n) override
    {
        ranWith.assign(p, p + numSettings);
        FakeEngine::run(L, R, n);
    }
};

// Ten frame settings, three of them driven by the host: parameters 0, 1 and 2 land in settings 0,
// 1 and 9. The jump from 2 to 9 would expose a map that merely copied by position.
SettingMap threeOfTen()
{
    SettingMap map;
    map.defaults = { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 1.0f, 1.0f, 9.5f };
    map.add(0, 0).add(1, 1).add(2, 9);
    return map;
}

struct Adapter
{
    // Must stay declared before engine: members are initialised in declaration order, and engine's
    // initialiser takes ownership of this pointer.
    RecordingEngine* frame = new RecordingEngine;
    VarnEngine engine { threeOfTen(), std::unique_ptr<fx::Processor>(frame) };
};

TEST(VarnEngine, FrameSeesTheHostValuesOverTheDefaults)
{
    Adapter a;
    a.engine.prepare(48000.0, 256, 2);
    const float params[3] = { -12.0f, -40.0f, 0.0f };
    // Host values -12, -40 and 0 replace defaults 0.5, 1.5 and 9.5 in settings 0, 1 and 9; the
    // other seven keep their defaults. The final 0 shows that a host value of zero still
    // overrides.
    const std::vector<float> expected = { -12.0f, -40.0f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 1.0f, 1.0f, 0.0f };

    a.frame->latencyValue = 64;
    EXPECT_EQ(a.engine.latencyOf(params), 64);
    EXPECT_EQ(a.frame->latencyWith, expected);

    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    a.engine.process(buffer, params, {});
    EXPECT_EQ(a.frame->ranWith, expected);
    EXPECT_EQ(a.frame->changedWith, expected);

    EXPECT_EQ(a.engine.idle(params), 7);
    EXPECT_EQ(a.frame->idleWith, expected);
    EXPECT_EQ(a.engine.tailSeconds(params), 1.25);
    EXPECT_EQ(a.frame->tailWith, expected);
}

TEST(VarnEngine, ForwardsTheRestToTheFrame)
{
    Adapter a;
    a.frame->latencyValue = 32;
    a.engine.prepare(44100.0, 256, 2);
    EXPECT_EQ(a.frame->starts, 1);
    EXPECT_EQ(a.frame->sampleRate(), 44100.0);

    std::vector<float> side(100, 0.25f);
    bool sawSide = false;
    // Index 99 is the last sample of the 100-sample block, and 0.25 is exact in both float and
    // double, so comparing with == is sound. If run never happens, sawSide stays false and the
    // test fails.
    a.frame->onRun = [&](FakeEngine& e, double*, double*, int) { sawSide = e.sideNow() && e.sideLeft()[99] == 0.25; };
    a.engine.setSideChain(side.data(), nullptr);
    juce::AudioBuffer<float> buffer(2, 100);
    buffer.clear();
    const float params[3] = { 0.0f, 0.0f, 0.0f };
    a.engine.process(buffer, params, {});
    EXPECT_TRUE(sawSide);
    EXPECT_EQ(a.engine.latency(), 32);

    juce::DynamicObject record;
    a.engine.meter(record);
    EXPECT_EQ(record.getProperty("type").toString(), "meter");
    EXPECT_EQ(int(record.getProperty("span")), 100);

    a.engine.receive(juce::JSON::parse(R"({"type": "set", "k": "learn", "v": 1})"));
    ASSERT_EQ(a.frame->switches.size(), 1u);
    EXPECT_EQ(a.frame->switches[0].first, "learn");

    a.engine.restoreText("profile");
    EXPECT_EQ(a.engine.stateText(), "restored profile");
    EXPECT_EQ(&a.engine.frame(), a.frame);
}

TEST(VarnEngine, ProcessMidiTouchesNothing)
{
    Adapter a;
    a.engine.prepare(48000.0, 256, 2);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 3);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 90);
    const juce::MidiBuffer before(midi);
    const float params[3] = { 1.0f, 2.0f, 1.0f };

    a.engine.processMidi(midi, 128, params, {});

    EXPECT_EQ(midi.getNumEvents(), 2);
    auto b = before.begin();
    for (const auto event : midi)
    {
        const auto expected = *b++;
        EXPECT_EQ(event.samplePosition, expected.samplePosition);
        EXPECT_EQ(event.getMessage().getDescription(), expected.getMessage().getDescription());
    }
    EXPECT_EQ(a.frame->changes, 0);
    EXPECT_TRUE(a.frame->runSizes.empty());
    EXPECT_TRUE(a.frame->latencyWith.empty());
}

TEST(VarnEngine, ShortMapLeavesTheFramesOtherSettingsAtZero)
{
    SettingMap map;
    map.defaults = { 3.0f, 4.0f };
    // Host parameter 0 drives setting 1, so 9 replaces the default 4 while setting 0 keeps 3.
    // Settings 2 to 9 have no default and must read zero.
    map.add(0, 1);
    auto* frame = new RecordingEngine;
    VarnEngine engine(std::move(map), std::unique_ptr<fx::Processor>(frame));
    engine.prepare(48000.0, 64, 2);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    const float params[1] = { 9.0f };
    engine.process(buffer, params, {});
    EXPECT_EQ(frame->ranWith, (std::vector<float> { 3.0f, 9.0f, 0, 0, 0, 0, 0, 0, 0, 0 }));
}

// The idle thread's values must never leak into what process hands the frame.
class ThreadCheckingEngine : public fx::test::TableEngine
{
public:
    // Atomic because the idle thread writes these while the test thread polls idleCalls; the run
    // counters are touched by the test thread alone.
    std::atomic<int> idleCalls { 0 }, idleMismatches { 0 };
    int runMismatches = 0, runs = 0;

    int idle(const float* given) override
    {
        if (given[0] != 5.0f || given[1] != 6.0f || given[9] != 1.0f)
            idleMismatches.fetch_add(1);
        idleCalls.fetch_add(1);
        return 0;
    }

protected:
    void run(double*, double*, int) override
    {
        ++runs;
        // Settings 0, 1 and 9 differ between the two callers, so a leaked idle value shows up
        // here; setting 2 checks that an unmapped default survives too.
        if (p[0] != -12.0f || p[1] != -40.0f || p[9] != 0.0f || p[2] != 2.5f)
            ++runMismatches;
    }
};

TEST(VarnEngine, IdleOnAnotherThreadNeverChangesWhatProcessSees)
{
    auto* frame = new ThreadCheckingEngine;
    VarnEngine engine(threeOfTen(), std::unique_ptr<fx::Processor>(frame));
    engine.prepare(48000.0, 64, 2);

    std::atomic<bool> stop { false };
    std::thread messageThread([&] {
        const float idleParams[3] = { 5.0f, 6.0f, 1.0f };
        while (!stop.load())
            engine.idle(idleParams);
    });

    const float audioParams[3] = { -12.0f, -40.0f, 0.0f };
    juce::AudioBuffer<float> buffer(2, 64);
    // Runs at least 20000 blocks and goes on until idle has been called 100 times, so a
    // slow-starting thread cannot let the test pass without both sides having run.
    for (int block = 0; block < 20000 || frame->idleCalls.load() < 100; ++block)
    {
        buffer.clear();
        engine.process(buffer, audioParams, {});
    }
    stop.store(true);
    // Join before the thread object is destroyed, which would otherwise terminate the program, and
    // before the engine it uses goes away.
    messageThread.join();

    EXPECT_GT(frame->runs, 0);
    EXPECT_EQ(frame->runMismatches, 0);
    EXPECT_EQ(frame->idleMismatches.load(), 0);
}

} // namespace
} // namespace qiro
