// Long runs of the whole product: random material, automation, block sizes and page traffic
// through the processor, checked for non-finite or runaway output, for clicks on a smooth
// input, and for the delay staying at what the host was told.
#include "SoakBudget.h"

#include "denoise/tests/support/ShellRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

const double RATES[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
const int MAX_BLOCKS[] = { 32, 256, 512, 1024, 4096 };

template <typename T, size_t N>
T pick(juce::Random& random, const T (&table)[N])
{
    return table[random.nextInt((int) N)];
}

// One processor prepared at a random rate and block size, with the host parameters given.
struct Session
{
    Session(juce::Random& random, float reduction)
        : rate(pick(random, RATES)), maxBlock(pick(random, MAX_BLOCKS)), buffer(2, maxBlock)
    {
        rig::setParam(processor, "reduction", reduction);
        rig::setParam(processor, "bypass", random.nextBool() ? 1.0f : 0.0f);
        processor.prepareToPlay(rate, maxBlock);
        latency = processor.getLatencySamples();
    }

    int nextBlockSize(juce::Random& random) const
    {
        return random.nextInt(4) == 0 ? maxBlock : 1 + random.nextInt(maxBlock);
    }

    void process(int n)
    {
        buffer.setSize(2, n, false, false, true);
        processor.processBlock(buffer, midi);
    }

    juce::String describe() const
    {
        return juce::String(rate) + " Hz, blocks up to " + juce::String(maxBlock);
    }

    qiro::ShellProcessor processor;
    double rate;
    int maxBlock;
    int latency = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// The page's and the host's traffic between blocks: any of it, at random.
void randomTraffic(Session& s, juce::Random& random)
{
    auto& p = s.processor;
    auto& engine = *p.engine;
    switch (random.nextInt(40))
    {
        case 0: rig::setParam(p, "reduction", rig::within(denoise::REDUCTION, random.nextFloat())); break;
        case 1: rig::setParam(p, "threshold", rig::within(denoise::THRESHOLD, random.nextFloat())); break;
        case 2: rig::setParam(p, "bypass", random.nextBool() ? 1.0f : 0.0f); break;
        case 3: rig::setSwitch(engine, "learn", random.nextBool()); break;
        case 4: rig::setSwitch(engine, "listen", random.nextBool()); break;
        case 5: engine.receive(rig::profileMessage(pick(random, RATES), rig::hissLevel)); break;
        case 6: rig::send(engine, R"({"type":"profile","clear":true})"); break;
        case 7: rig::send(engine, R"({"type":"wantProfile"})"); break;
        case 8:
        {
            juce::MemoryBlock state;
            p.getStateInformation(state);
            p.setStateInformation(state.getData(), (int) state.getSize());
            break;
        }
        case 9: engine.restoreText(rig::profileText(pick(random, RATES), [&](int) { return -60.0f; })); break;
        default: break;
    }
    if (random.nextInt(4) == 0)
    {
        juce::DynamicObject record;
        engine.meter(record);
    }
    if (random.nextInt(8) == 0)
        p.timerCallback();
}

TEST(ShellSoak, RandomMaterialAndAutomationStayFiniteAndBounded)
{
    juce::Random random(20261220);
    soak::Budget budget;
    long blocks = 0;
    while (budget.left())
    {
        Session s(random, rig::within(denoise::REDUCTION, random.nextFloat()));
        rig::Material material(random.nextInt64());
        material.chooseAny();
        const auto mono = random.nextInt(4) == 0;
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add(juce::AudioChannelSet::mono());
            layout.outputBuses.add(random.nextBool() ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            s.processor.setBusesLayout(layout);
            s.processor.prepareToPlay(s.rate, s.maxBlock);
        }
        SCOPED_TRACE(s.describe() + (mono ? ", mono in" : ""));
        // The host's buffer holds as many channels as the wider side of the layout.
        const int outs = s.processor.getTotalNumOutputChannels();
        const int ins = s.processor.getTotalNumInputChannels();
        s.buffer.setSize(std::max(ins, outs), s.maxBlock);

        for (int b = 0; b < 3000 && budget.left(); ++b, ++blocks)
        {
            randomTraffic(s, random);
            if (random.nextInt(200) == 0)
                material.chooseAny();

            const int n = s.nextBlockSize(random);
            s.buffer.setSize(s.buffer.getNumChannels(), n, false, false, true);
            material.fill(s.buffer, n);
            // Now and then a sample no converter should deliver; the frame cleans it.
            if (b > 10 && random.nextInt(300) == 0)
            {
                const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(), 1e30f, 1e-30f };
                s.buffer.setSample(random.nextInt(ins), random.nextInt(n), pick(random, bad));
            }
            s.processor.processBlock(s.buffer, s.midi);

            // Input is clamped to +-64 by the frame and the reducer only lowers bins, so even
            // the injected extremes stay far below this.
            for (int c = 0; c < outs; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float y = s.buffer.getSample(c, i);
                    ASSERT_TRUE(std::isfinite(y) && std::abs(y) <= 256.0f)
                        << "block " << b << " sample " << i << " channel " << c << ": " << y;
                }
        }
    }
    std::cout << "soaked " << blocks << " blocks\n";
}

// At reduction 0 the output is the input delayed, bypassed or not, so a smooth tone must come
// out without a sample-to-sample step larger than the tone's own steepest one.
TEST(ShellSoak, SmoothToneHasNoClicksAtReductionZeroAcrossBypassChanges)
{
    juce::Random random(7771);
    soak::Budget budget;
    while (budget.left())
    {
        Session s(random, 0.0f);
        SCOPED_TRACE(s.describe());
        const double amplitude = 0.5;
        const double w = 2.0 * juce::MathConstants<double>::pi * (30.0 + 400.0 * random.nextDouble()) / s.rate;
        const float bound = (float) (1.01 * amplitude * w + 1e-5);
        double phase = 0.0;
        float last = 0.0f;
        float worst = 0.0f;

        for (int b = 0; b < 2000 && budget.left(); ++b)
        {
            if (random.nextInt(10) == 0)
                rig::setParam(s.processor, "bypass", random.nextBool() ? 1.0f : 0.0f);
            if (random.nextInt(10) == 0)
                rig::setParam(s.processor, "threshold", rig::within(denoise::THRESHOLD, random.nextFloat()));
            if (random.nextInt(50) == 0)
                rig::setSwitch(*s.processor.engine, "learn", random.nextBool());
            if (random.nextInt(8) == 0)
                s.processor.timerCallback();

            const int n = s.nextBlockSize(random);
            s.buffer.setSize(2, n, false, false, true);
            for (int i = 0; i < n; ++i, phase += w)
                for (int c = 0; c < 2; ++c)
                    s.buffer.setSample(c, i, (float) (amplitude * std::sin(phase + c)));
            s.processor.processBlock(s.buffer, s.midi);

            for (int i = 0; i < n; ++i)
            {
                const float y = s.buffer.getSample(0, i);
                worst = std::max(worst, std::abs(y - last));
                last = y;
            }
            ASSERT_LE(worst, bound) << "block " << b;
        }
    }
}

// An impulse train at reduction 0 comes out at exactly the latency the host was told, whatever
// the block sizes and the bypass changes, for the whole run.
TEST(ShellSoak, ImpulsesStayAtTheReportedLatency)
{
    juce::Random random(4242);
    soak::Budget budget;
    long impulses = 0;
    while (budget.left())
    {
        Session s(random, 0.0f);
        SCOPED_TRACE(s.describe());
        const int period = s.latency + 1000 + random.nextInt(5000);
        long long t = 0; // input samples so far
        long long nextImpulse = 100;
        std::vector<long long> pending; // input times of impulses not yet seen at the output

        for (int b = 0; b < 2000 && budget.left(); ++b)
        {
            if (random.nextInt(10) == 0)
                rig::setParam(s.processor, "bypass", random.nextBool() ? 1.0f : 0.0f);
            if (random.nextInt(10) == 0)
                rig::setParam(s.processor, "threshold", rig::within(denoise::THRESHOLD, random.nextFloat()));
            if (random.nextInt(8) == 0)
            {
                s.processor.timerCallback();
                ASSERT_EQ(s.processor.getLatencySamples(), s.latency) << "block " << b;
            }

            const int n = s.nextBlockSize(random);
            s.buffer.setSize(2, n, false, false, true);
            s.buffer.clear();
            for (int i = 0; i < n; ++i)
                if (t + i == nextImpulse)
                {
                    s.buffer.setSample(0, i, 0.5f);
                    s.buffer.setSample(1, i, -0.25f);
                    pending.push_back(nextImpulse);
                    nextImpulse += period;
                }
            s.processor.processBlock(s.buffer, s.midi);

            for (int i = 0; i < n; ++i, ++t)
            {
                const bool due = !pending.empty() && t == pending.front() + s.latency;
                const float wantL = due ? 0.5f : 0.0f, wantR = due ? -0.25f : 0.0f;
                ASSERT_NEAR(s.buffer.getSample(0, i), wantL, 1e-4f) << "output sample " << t << ", block " << b;
                ASSERT_NEAR(s.buffer.getSample(1, i), wantR, 1e-4f) << "output sample " << t << ", block " << b;
                if (due)
                {
                    pending.erase(pending.begin());
                    ++impulses;
                }
            }
        }
    }
    std::cout << "checked " << impulses << " impulses\n";
}

} // namespace
