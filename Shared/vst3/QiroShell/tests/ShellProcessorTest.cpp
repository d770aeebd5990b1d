/*
 * Plays the host for qiro::ShellProcessor: sets parameters, calls prepareToPlay(), passes blocks
 * and then looks at the buffer, the processor's meters and transport values, and the log its test
 * engine writes. The fixture's Shell holds a processor and that log. A test assigns log->onProcess
 * to decide what the engine puts out, and fields such as latencyNow to decide what it reports. Bus
 * layout, bypass and latency are set before prepareToPlay() where a test depends on the state it
 * starts from; the hook is needed only once blocks run.
 */
#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using shelltest::Shell;
using Layout = juce::AudioProcessor::BusesLayout;

namespace
{
const auto mono = juce::AudioChannelSet::mono();
const auto stereo = juce::AudioChannelSet::stereo();
const auto none = juce::AudioChannelSet::disabled();

Layout layout(juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    Layout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}

void fill(juce::AudioBuffer<float>& buffer, float value)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, buffer.getNumSamples());
}

// The MIDI buffer is new and empty on each call, so a test that sends notes calls processBlock()
// itself.
void process(qiro::ShellProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
}

class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    // Empty until a test assigns it, which stands for a host that has a play head but no position
    // to give.
    juce::Optional<PositionInfo> position;
};
} // namespace

TEST(ShellProcessor, FreshProcessorDeclaresStereoBusesAndThreeParameters)
{
    Shell s;
    auto& p = s.processor;
    EXPECT_EQ(p.getParameters().size(), 3);
    ASSERT_EQ(p.getBusCount(true), 1);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), juce::String("Input"));
    EXPECT_EQ(p.getBus(false, 0)->getName(), juce::String("Output"));
    EXPECT_EQ(p.getBus(true, 0)->getCurrentLayout(), stereo);
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), stereo);
    EXPECT_TRUE(p.getBus(true, 0)->isEnabled());
    EXPECT_TRUE(p.getBus(false, 0)->isEnabled());
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), juce::String("Default"));
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getLatencySamples(), 0);
    EXPECT_EQ(p.getBypassParameter(), p.parameterTree.getParameter("bypass"));
    EXPECT_EQ(p.indexOf("threshold"), 1);
    EXPECT_EQ(p.indexOf("nothing"), -1);
    EXPECT_FLOAT_EQ(p.bpm.load(), 120.0f);
}

TEST(ShellProcessor, SideChainDescriptorAddsDisabledThirdBus)
{
    auto log = std::make_shared<shelltest::EngineLog>();
    // The descriptor comes from a callable, so a test can alter it before the processor builds its
    // buses. The log is captured by value as a shared_ptr and so lives at least as long as the
    // callable does.
    qiro::ShellProcessor p([log] {
        auto d = shelltest::testDescriptor(log, true);
        d.sideChain = true;
        return d;
    });
    // Two inputs, the main bus and the side chain; with the output that makes three. The side
    // chain starts disabled, so a host gets plain stereo until it turns the bus on.
    ASSERT_EQ(p.getBusCount(true), 2);
    EXPECT_EQ(p.getBus(true, 1)->getName(), juce::String("Sidechain"));
    EXPECT_FALSE(p.getBus(true, 1)->isEnabled());
}

TEST(ShellProcessor, WithoutBoolBypassThereIsNoBypassParameter)
{
    auto log = std::make_shared<shelltest::EngineLog>();
    qiro::ShellProcessor p([log] {
        auto d = shelltest::testDescriptor(log, false);
        d.bypassId = "reduction"; // exists, but is not a switch
        return d;
    });
    EXPECT_EQ(p.getBypassParameter(), nullptr);
}

TEST(ShellProcessor, DescriptorWithoutFactoryPassesAudioThrough)
{
    qiro::ShellProcessor p([] {
        auto d = shelltest::testDescriptor(nullptr, false);
        // No engine can be made, so the input has to come through unchanged, checked at the last
        // sample of the second channel.
        d.createEngine = nullptr;
        return d;
    });
    p.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    fill(buffer, 0.25f);
    process(p, buffer);
    EXPECT_FLOAT_EQ(buffer.getSample(1, 63), 0.25f);
}

TEST(ShellProcessor, LayoutsAcceptedAndRefused)
{
    Shell s;
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // The output either matches the input or widens mono to stereo. Nothing is folded down, so
    // stereo to mono is refused, and neither side may be disabled or wider than stereo.
    const Case cases[] = {
        { stereo, stereo, true },
        { mono, mono, true },
        { mono, stereo, true },
        { stereo, mono, false },
        { stereo, juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false },
        { none, stereo, false },
        { stereo, none, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.processor.checkBusesLayoutSupported(layout(c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST(ShellProcessor, SideChainBusMayBeMonoStereoOrOff)
{
    Shell s;
    auto withSide = [](juce::AudioChannelSet side) {
        auto l = layout(stereo, stereo);
        l.inputBuses.add(side);
        return l;
    };
    // isBusesLayoutSupported() is asked directly because this processor has one input bus: JUCE's
    // checkBusesLayoutSupported() compares the number of buses first and would refuse these
    // two-input layouts outright.
    EXPECT_TRUE(s.processor.isBusesLayoutSupported(withSide(none)));
    EXPECT_TRUE(s.processor.isBusesLayoutSupported(withSide(mono)));
    EXPECT_TRUE(s.processor.isBusesLayoutSupported(withSide(stereo)));
    EXPECT_FALSE(s.processor.isBusesLayoutSupported(withSide(juce::AudioChannelSet::quadraphonic())));
}

TEST(ShellProcessor, MonoInputFeedsBothOutputs)
{
    Shell s;
    auto& p = s.processor;
    ASSERT_TRUE(p.setBusesLayout(layout(mono, stereo)));
    p.prepareToPlay(48000.0, 32);

    juce::AudioBuffer<float> seenByEngine;
    s.log->onProcess = [&](juce::AudioBuffer<float>& b) { seenByEngine.makeCopyOf(b); };

    juce::AudioBuffer<float> buffer(2, 32);
    for (int i = 0; i < 32; ++i)
    {
        buffer.setSample(0, i, 0.01f * (float) i);
        buffer.setSample(1, i, 0.9f); // whatever the host left there
    }
    process(p, buffer);

    ASSERT_EQ(seenByEngine.getNumChannels(), 2);
    for (int i = 0; i < 32; ++i)
    {
        // Channel 1 must carry channel 0's ramp by the time the engine sees it: sample 10 is 0.1,
        // not the 0.9 left there.
        EXPECT_FLOAT_EQ(seenByEngine.getSample(1, i), 0.01f * (float) i);
        EXPECT_FLOAT_EQ(buffer.getSample(1, i), buffer.getSample(0, i));
    }
}

TEST(ShellProcessor, EmptyBlockIsLeftAlone)
{
    Shell s;
    s.processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 0);
    process(s.processor, buffer);
    EXPECT_EQ(s.log->processCalls, 0);
}

TEST(ShellProcessor, PrepareHandsEngineRateBlockAndChannels)
{
    Shell s;
    s.processor.prepareToPlay(44100.0, 256);
    EXPECT_EQ(s.log->prepareCalls, 1);
    EXPECT_EQ(s.log->preparedChannels, 2);
}

TEST(ShellProcessor, EngineReceivesHostValuesInDescriptorOrder)
{
    Shell s;
    s.set("reduction", 30.0f);
    s.set("threshold", -6.0f);
    s.set("bypass", 1.0f);
    s.processor.prepareToPlay(48000.0, 16);
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    process(s.processor, buffer);
    // The engine gets values in the parameters' own units, not the 0 to 1 a host works in, ordered
    // reduction, threshold, bypass.
    EXPECT_EQ(s.log->lastParams, (std::vector<float> { 30.0f, -6.0f, 1.0f }));
}

TEST(ShellProcessor, NonFiniteEngineOutputBecomesZeroAndStaysOutOfMeters)
{
    Shell s;
    s.processor.prepareToPlay(48000.0, 64);
    s.log->onProcess = [](juce::AudioBuffer<float>& b) {
        fill(b, 0.25f);
        b.setSample(0, 3, std::numeric_limits<float>::quiet_NaN());
        b.setSample(1, 5, std::numeric_limits<float>::infinity());
        b.setSample(1, 6, -std::numeric_limits<float>::infinity());
    };

    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    process(s.processor, buffer);

    EXPECT_EQ(buffer.getSample(0, 3), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 5), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 6), 0.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 4), 0.25f);
    // An infinity let into the peak would stay there, as the peak is held until someone reads and
    // resets it.
    EXPECT_FLOAT_EQ(s.processor.peak.load(), 0.25f);
    // Cleaned samples still count as zeros: 125 of the 128 samples are 0.25, so the mean square is
    // 0.0625 * 125 / 128 and the root about 0.247.
    EXPECT_NEAR(s.processor.rms.load(), 0.25 * std::sqrt(125.0 / 128.0), 1.0e-6);
}

// While the crossfade rests, blocks go four samples at a time with a scalar tail: a bad sample
// and the peak are found wherever they fall, in blocks of every length.
TEST(ShellProcessor, NonFiniteOutputIsCleanedInBlocksOfEveryLength)
{
    // Lengths 1 and 2 are all tail, 5 and 7 are one group of four plus 1 or 3 over, and 8 is two
    // groups with no tail.
    for (int n : { 1, 2, 5, 7, 8 })
    {
        Shell s;
        s.processor.prepareToPlay(48000.0, n);
        s.log->onProcess = [n](juce::AudioBuffer<float>& b) {
            fill(b, 0.25f);
            b.setSample(0, n - 1, std::numeric_limits<float>::quiet_NaN());
            b.setSample(1, 0, -0.5f);
        };
        juce::AudioBuffer<float> buffer(2, n);
        buffer.clear();
        process(s.processor, buffer);

        EXPECT_EQ(buffer.getSample(0, n - 1), 0.0f) << "block of " << n;
        EXPECT_EQ(buffer.getSample(1, 0), -0.5f) << "block of " << n;
        EXPECT_EQ(s.processor.peak.load(), 0.5f) << "block of " << n;
        // Channel 0 has n - 1 samples at 0.25 and one zero; channel 1 has n - 1 at 0.25 and one at
        // -0.5. For n = 5 the sum is 0.75 over 10 samples, so the RMS is about 0.274.
        const double sum = 2.0 * (n - 1) * 0.0625 + 0.25;
        EXPECT_NEAR(s.processor.rms.load(), std::sqrt(sum / (2.0 * n)), 1.0e-6) << "block of " << n;
    }
}

TEST(ShellProcessor, BypassOnBeforePrepareFadesToEngineWhenEngineBypasses)
{
    // true stands for an engine that handles bypass itself, so the shell goes over to its output
    // even with bypass on. Setting bypass before prepareToPlay() makes the crossfade start on the
    // dry side.
    Shell s(true);
    s.set("bypass", 1.0f);
    s.processor.prepareToPlay(48000.0, 256);
    s.log->onProcess = [](juce::AudioBuffer<float>& b) { fill(b, 0.5f); };

    // Dry input 1, engine output 0.5: the output shows where the crossfade stands.
    std::vector<float> out;
    // Eight blocks give 2048 samples, so the 960-sample fade crosses block borders and must go on
    // where the last block left it.
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        fill(buffer, 1.0f);
        process(s.processor, buffer);
        for (int i = 0; i < 256; ++i)
            out.push_back(buffer.getSample(1, i));
    }

    // The fade is a straight line from 1 to 0.5 over 960 samples, 20 ms at 48000 Hz. Sample 480 is
    // 481 steps in, about 0.7495, hence the wider tolerance there.
    EXPECT_GT(out[0], 0.999f);             // starts on the dry signal
    EXPECT_NEAR(out[480], 0.75f, 1.0e-3f); // half way after 10 ms
    EXPECT_NEAR(out[959], 0.5f, 1.0e-5f);  // done within 20 ms
    for (size_t i = 960; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], 0.5f) << i;
}

TEST(ShellProcessor, ShellBypassHoldsDelayedInputWhenEngineDoesNotBypass)
{
    Shell s(false);
    s.set("bypass", 1.0f);
    // Set before prepareToPlay(), so the dry path is 3 samples late from the first block on.
    s.log->latencyNow = 3;
    s.processor.prepareToPlay(48000.0, 64);
    s.log->onProcess = [](juce::AudioBuffer<float>& b) { fill(b, -0.5f); };

    // The dry path is the engine's latency late, whatever the block sizes.
    std::vector<float> in, out;
    for (int i = 0; i < 200; ++i)
        in.push_back(std::sin(0.1f * (float) i));
    // One bad input sample: it must come out as zero 3 samples later, at 53, without harming its
    // neighbours.
    in[50] = std::numeric_limits<float>::quiet_NaN();

    // The sizes add up to the 200 samples of in. The first block is shorter than the latency, so
    // the delay has to carry over between blocks, and the last is one sample longer than the 64
    // announced to prepareToPlay().
    const int sizes[] = { 1, 7, 64, 3, 60, 65 };
    size_t pos = 0;
    for (int n : sizes)
    {
        juce::AudioBuffer<float> buffer(2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i, in[pos + (size_t) i]);
        process(s.processor, buffer);
        for (int i = 0; i < n; ++i)
            out.push_back(buffer.getSample(0, i));
        pos += (size_t) n;
    }

    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], 0.0f);
    for (size_t i = 3; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], i - 3 == 50 ? 0.0f : in[i - 3]) << i;
}

TEST(ShellProcessor, ShellBypassBoundsAbsurdInputAsTheEngineDoes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = { 1e30f, -1e30f, 70.0f, -inf, inf, 0.25f };
    // Finite values are clamped to 64 either way; infinities become zero, not the nearer limit.
    const float bounded[] = { 64.0f, -64.0f, 64.0f, 0.0f, 0.0f, 0.25f };
    for (int latency : { 0, 2 })
    {
        Shell s(false);
        s.set("bypass", 1.0f);
        s.log->latencyNow = latency;
        s.processor.prepareToPlay(48000.0, 64);
        s.log->onProcess = [](juce::AudioBuffer<float>& b) { b.clear(); };

        // Eight samples hold the six inputs plus the longest delay, 2, so the last input still
        // comes out in this block.
        juce::AudioBuffer<float> buffer(2, 8);
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 6; ++i)
                buffer.setSample(c, i, in[i]);
        process(s.processor, buffer);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(buffer.getSample(1, i + latency), bounded[i]) << "latency " << latency << ", sample " << i;
    }
}

TEST(ShellProcessor, BypassOffFadesBackToEngine)
{
    Shell s(false);
    s.set("bypass", 1.0f);
    s.processor.prepareToPlay(1000.0, 64); // 20 samples per full fade
    s.log->onProcess = [](juce::AudioBuffer<float>& b) { fill(b, 0.0f); };

    juce::AudioBuffer<float> buffer(2, 40);
    fill(buffer, 1.0f);
    process(s.processor, buffer);
    // The crossfade already rests on the dry side, because bypass was on at prepareToPlay() and
    // this engine leaves bypass to the shell.
    EXPECT_FLOAT_EQ(buffer.getSample(0, 39), 1.0f);

    s.set("bypass", 0.0f);
    fill(buffer, 1.0f);
    process(s.processor, buffer);
    // The fade has moved one step by the first sample, so sample i holds 1 - (i + 1) / 20: 0.5 at
    // 9 and 0 at 19.
    EXPECT_NEAR(buffer.getSample(0, 9), 0.5f, 1.0e-5f);
    EXPECT_NEAR(buffer.getSample(0, 19), 0.0f, 1.0e-5f);
    EXPECT_EQ(buffer.getSample(0, 39), 0.0f);
}

TEST(ShellProcessor, PeakResetsOnReadAndRmsIsLastBlock)
{
    Shell s;
    s.processor.prepareToPlay(48000.0, 32);
    float level = 0.8f;
    s.log->onProcess = [&level](juce::AudioBuffer<float>& b) {
        b.clear();
        b.setSample(0, 0, level);
        b.setSample(1, 1, -level);
    };

    juce::AudioBuffer<float> buffer(2, 32);
    process(s.processor, buffer);
    level = 0.3f;
    process(s.processor, buffer);

    // Reading with exchange(0.0f) empties the hold. Until then the peak spans both blocks and
    // keeps the 0.8 of the first.
    EXPECT_FLOAT_EQ(s.processor.peak.exchange(0.0f), 0.8f);
    // Only the second block counts: two samples of 0.3 squared, 0.18 in all, over 64 samples, give
    // about 0.053.
    EXPECT_NEAR(s.processor.rms.load(), std::sqrt(2.0 * 0.09 / 64.0), 1.0e-6);

    process(s.processor, buffer);
    EXPECT_FLOAT_EQ(s.processor.peak.exchange(0.0f), 0.3f);
    EXPECT_EQ(s.processor.peak.load(), 0.0f);
}

TEST(ShellProcessor, LatencyReportedAtPrepareAndByTimer)
{
    Shell s;
    s.log->latencyOfResult = 2048;
    s.log->latencyNow = 2048;

    s.processor.timerCallback(); // not prepared: nothing happens
    EXPECT_EQ(s.log->idleCalls, 0);

    s.processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(s.processor.getLatencySamples(), 2048);

    s.log->latencyNow = 1024;
    // The timer is called by hand, so the test needs no running message loop. It passes the
    // engine's new latency on without another prepareToPlay().
    s.processor.timerCallback();
    EXPECT_EQ(s.log->idleCalls, 1);
    EXPECT_EQ(s.processor.getLatencySamples(), 1024);
}

TEST(ShellProcessor, TailComesFromEngine)
{
    Shell s;
    s.log->tail = 1.5;
    EXPECT_DOUBLE_EQ(s.processor.getTailLengthSeconds(), 1.5);
}

TEST(ShellProcessor, NoPlayHeadLeavesTransportAtDefaults)
{
    Shell s;
    s.processor.prepareToPlay(48000.0, 16);
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    process(s.processor, buffer);
    EXPECT_FLOAT_EQ(s.processor.bpm.load(), 120.0f);
    EXPECT_FALSE(s.processor.hasPosition.load());
    EXPECT_FALSE(s.processor.playing.load());
    EXPECT_FALSE(s.log->lastHost.hasBpm);
}

TEST(ShellProcessor, HostInfoFromPlayHead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        juce::Optional<double> tempo, ppq;
        juce::Optional<juce::AudioPlayHead::TimeSignature> sig;
        bool isPlaying;
        double bpm;
        bool hasBpm, hasPosition;
        int num, den;
    };
    using Sig = juce::AudioPlayHead::TimeSignature;
    // Tempo and position are judged separately, so a tempo of 1 is dropped while position 0.0 is
    // kept. A signature counts as a whole: 3/64 gives 4/4, not 3/4. The rows sit on the edges:
    // numerators 1 and 64 pass where 0 and 65 fail, and denominator 32 passes where 64 fails.
    const Case cases[] = {
        { "nothing given", {}, {}, {}, false, 120.0, false, false, 4, 4 },
        { "tempo and position", 140.0, 8.5, Sig { 7, 8 }, true, 140.0, true, true, 7, 8 },
        { "tempo 1 rejected", 1.0, 0.0, {}, false, 120.0, false, true, 4, 4 },
        { "NaN rejected", nan, nan, {}, true, 120.0, false, false, 4, 4 },
        { "largest signature", 90.0, {}, Sig { 64, 32 }, false, 90.0, true, false, 64, 32 },
        { "numerator 0", {}, {}, Sig { 0, 4 }, false, 120.0, false, false, 4, 4 },
        { "numerator 65", {}, {}, Sig { 65, 4 }, false, 120.0, false, false, 4, 4 },
        { "denominator 3", {}, {}, Sig { 3, 3 }, false, 120.0, false, false, 4, 4 },
        { "denominator 64", {}, {}, Sig { 3, 64 }, false, 120.0, false, false, 4, 4 },
        { "1/1", {}, {}, Sig { 1, 1 }, false, 120.0, false, false, 1, 1 },
    };

    for (const auto& c : cases)
    {
        Shell s;
        FakePlayHead head;
        juce::AudioPlayHead::PositionInfo info;
        if (c.tempo.hasValue())
            info.setBpm(*c.tempo);
        if (c.ppq.hasValue())
            info.setPpqPosition(*c.ppq);
        if (c.sig.hasValue())
            info.setTimeSignature(*c.sig);
        info.setIsPlaying(c.isPlaying);
        head.position = info;
        s.processor.setPlayHead(&head);
        s.processor.prepareToPlay(48000.0, 16);

        juce::AudioBuffer<float> buffer(2, 16);
        buffer.clear();
        process(s.processor, buffer);

        const auto& h = s.log->lastHost;
        EXPECT_DOUBLE_EQ(h.bpm, c.bpm) << c.what;
        EXPECT_EQ(h.hasBpm, c.hasBpm) << c.what;
        EXPECT_EQ(h.playing, c.isPlaying) << c.what;
        EXPECT_EQ(h.hasPosition, c.hasPosition) << c.what;
        EXPECT_EQ(h.timeSigNum, c.num) << c.what;
        EXPECT_EQ(h.timeSigDen, c.den) << c.what;
        EXPECT_FLOAT_EQ(s.processor.bpm.load(), (float) c.bpm) << c.what;
        EXPECT_EQ(s.processor.hasPosition.load(), c.hasPosition) << c.what;
        EXPECT_EQ(s.processor.playing.load(), c.isPlaying) << c.what;
        // Checked only when a position is wanted: in other rows ppq may be empty, and an empty
        // Optional must not be dereferenced.
        if (c.hasPosition)
        {
            EXPECT_DOUBLE_EQ(s.processor.ppq.load(), *c.ppq) << c.what;
        }
    }
}

TEST(ShellProcessor, PlayHeadWithoutPositionGivesDefaults)
{
    Shell s;
    FakePlayHead head; // getPosition() answers nothing
    s.processor.setPlayHead(&head);
    s.processor.prepareToPlay(48000.0, 16);
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    process(s.processor, buffer);
    EXPECT_FLOAT_EQ(s.processor.bpm.load(), 120.0f);
    EXPECT_FALSE(s.processor.hasPosition.load());
}

TEST(ShellProcessor, UiTextIsCutTo8000Characters)
{
    Shell s;
    // This makes 9200 characters, 1200 over the limit; the start is kept and the end dropped.
    s.processor.setUiText(juce::String::repeatedString("ab", 4600));
    EXPECT_EQ(s.processor.getUiText().length(), 8000);
    EXPECT_TRUE(s.processor.getUiText().startsWith("abab"));
}

TEST(ShellProcessor, SideChainChannelsReachEngine)
{
    Shell s(true, [](qiro::PluginDescriptor& d) { d.sideChain = true; });
    auto l = layout(stereo, stereo);
    l.inputBuses.add(mono);
    ASSERT_TRUE(s.processor.setBusesLayout(l));
    s.processor.prepareToPlay(48000.0, 16);

    // JUCE lays the input buses out one after another: channels 0 and 1 are the main pair and 2 is
    // the side chain.
    juce::AudioBuffer<float> buffer(3, 16);
    buffer.clear();
    for (int i = 0; i < 16; ++i)
        buffer.setSample(2, i, 0.1f * (float) i);
    process(s.processor, buffer);

    ASSERT_EQ(s.log->sideLeft.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(s.log->sideLeft[(size_t) i], 0.1f * (float) i);
        EXPECT_FLOAT_EQ(s.log->sideRight[(size_t) i], 0.1f * (float) i); // mono feeds both
    }
    // The engine's own block is the main pair alone, though the host's buffer has three channels.
    EXPECT_EQ(s.log->processedChannels, 2);
}

TEST(ShellProcessor, WithoutSideChainEngineGetsNone)
{
    Shell s;
    s.processor.prepareToPlay(48000.0, 16);
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    process(s.processor, buffer);
    EXPECT_TRUE(s.log->sideLeft.empty());
}

TEST(ShellProcessor, MidiInputReachesEngineBeforeAudio)
{
    Shell s(true, [](qiro::PluginDescriptor& d) { d.midiInput = true; });
    EXPECT_TRUE(s.processor.acceptsMidi());
    s.processor.prepareToPlay(48000.0, 16);
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    process(s.processor, buffer);
    EXPECT_EQ(s.log->midiCalls, 1);
    // The log notes how many audio calls had come before the MIDI did; zero puts the notes first,
    // so they can act on the same block.
    EXPECT_EQ(s.log->processCallsAtMidi, 0);
    EXPECT_EQ(s.log->processCalls, 1);
}

TEST(ShellProcessor, InstrumentStartsFromSilence)
{
    Shell s(true, [](qiro::PluginDescriptor& d) { d.instrument = true; });
    EXPECT_EQ(s.processor.getBusCount(true), 0);
    ASSERT_EQ(s.processor.getBusCount(false), 1);
    EXPECT_TRUE(s.processor.acceptsMidi());
    EXPECT_TRUE(s.processor.isBusesLayoutSupported(layout(none, mono)));
    EXPECT_FALSE(s.processor.isBusesLayoutSupported(layout(stereo, stereo)));

    s.processor.prepareToPlay(48000.0, 16);
    juce::AudioBuffer<float> seen;
    s.log->onProcess = [&seen](juce::AudioBuffer<float>& b) { seen.makeCopyOf(b); };
    juce::AudioBuffer<float> buffer(2, 16);
    // The buffer comes in with leftovers, as an instrument's output buffer may; the engine must
    // find it zeroed in spite of them.
    fill(buffer, 0.7f);
    process(s.processor, buffer);
    EXPECT_EQ(s.log->midiCalls, 1);
    EXPECT_EQ(seen.getMagnitude(0, 16), 0.0f);
}

TEST(ShellProcessor, MidiEffectClearsAudioAndFlagsNoteOn)
{
    Shell s(true, [](qiro::PluginDescriptor& d) { d.midiEffect = true; });
    EXPECT_EQ(s.processor.getBusCount(true), 0);
    EXPECT_EQ(s.processor.getBusCount(false), 0);
    EXPECT_TRUE(s.processor.isMidiEffect());
    EXPECT_TRUE(s.processor.producesMidi());
    s.processor.prepareToPlay(48000.0, 16);
    EXPECT_EQ(s.log->preparedChannels, 0);

    juce::AudioBuffer<float> buffer(2, 16);
    fill(buffer, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0), 0); // velocity 0: a note-off
    s.processor.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 16), 0.0f);
    // A MIDI effect has no sound to meter, so peak doubles as a note light: it goes to 1 when a
    // block holds a sounding note-on. Velocity 0 leaves it at 0.
    EXPECT_EQ(s.processor.peak.load(), 0.0f);
    EXPECT_EQ(s.log->midiCalls, 1);
    EXPECT_EQ(s.log->processCalls, 0);

    midi.addEvent(juce::MidiMessage::noteOn(1, 62, (juce::uint8) 90), 4);
    s.processor.processBlock(buffer, midi);
    EXPECT_EQ(s.processor.peak.load(), 1.0f);
}
