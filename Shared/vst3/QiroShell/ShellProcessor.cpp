/*
 * Runs a descriptor's engine inside a JUCE processor and adds side-chain copies, a bypass
 * crossfade against a delayed dry signal, metering and host timing around it. For audio,
 * processBlock gathers the parameter values into hostValues, keeps a dry copy of the input, lets
 * the engine work in place and then mixes the two. prepareToPlay prepares the engine and sizes the
 * buffers and the delay line for this, so it has to run first. Between blocks a timer, the
 * processor's own or an open editor's, gives the engine idle time and reports latency changes.
 */
#include "ShellProcessor.h"

#include "ParameterLayout.h"
#include "PlainEditor.h"
#include "ShellBuses.h"
#if !JUCE_WINDOWS
#include "ShellEditor.h"
#endif
#include "Shared/vst3/QiroFx/Processor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Shared/vst3/QiroFx/Lanes.h"
#include "Shared/vst3/QiroFx/VectorClones.h"

namespace qiro
{

namespace
{
// Stands in when a descriptor brings no engine factory (or the factory gives nothing), so the
// shell never has to test for a missing engine: audio passes unchanged, nothing is delayed.
class NullEngine final : public Engine
{
public:
    void prepare(double, int, int) override {}
    void process(juce::AudioBuffer<float>&, const float*, const HostInfo&) override {}
    double tailSeconds(const float*) override { return 0.0; }
    int latency() override { return 0; }
    int latencyOf(const float*) override { return 0; }
    int idle(const float*) override { return 0; }
    void meter(juce::DynamicObject&) override {}
    void setSideChain(const float*, const float*) override {}
    void receive(const juce::var&) override {}
    juce::String stateText() override { return {}; }
    void processMidi(juce::MidiBuffer&, int, const float*, const HostInfo&) override {}
    void restoreText(const juce::String&) override {}
};

std::unique_ptr<Engine> makeEngine(const PluginDescriptor& descriptor)
{
    std::unique_ptr<Engine> engine;
    if (descriptor.createEngine)
        engine = descriptor.createEngine();
    if (engine == nullptr)
        engine = std::make_unique<NullEngine>();
    return engine;
}

// A NaN fails the comparison too; written as a select so that loops over it run several
// samples at once.
float finiteOrZero(float x) noexcept
{
    return std::abs(x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

// The input held for the bypass crossfade is bounded as the engine bounds its own input, so
// that an absurd host sample never reaches the output through the dry path.
float boundedInput(float x) noexcept
{
    constexpr float limit = (float) fx::LIMIT;
    return std::clamp(finiteOrZero(x), -limit, limit);
}

// Gives the buffer room for two channels of numSamples, keeping what it holds and never shortening
// it. Memory is allocated only when a block is larger than prepareToPlay was told to expect;
// otherwise this costs two comparisons.
void growTo(juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < numSamples)
        buffer.setSize(2, std::max(numSamples, buffer.getNumSamples()), true, true, true);
}
// The crossfade of crossfadeAndMeter for two channels while bypassMix rests: the same
// arithmetic, with the per-sample step and the channel loop taken out.
QIRO_VECTOR_CLONES
void steadyCrossfade(juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dryBuffer, float bypassMix, int n,
                     float& blockPeak, double& sum)
{
    const float mixDry = bypassMix;
    const float mixWet = 1.0f - bypassMix;
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    const float* dryLeft = dryBuffer.getReadPointer(0);
    const float* dryRight = dryBuffer.getReadPointer(1);
    float top = blockPeak;
    double total = sum;
    // The four-lane loop takes whole groups and leaves i where the scalar loop goes on: with n =
    // 10 it handles samples 0 to 7, and the scalar loop 8 and 9. Without QIRO_LANES the scalar
    // loop does them all.
    int i = 0;
#if QIRO_LANES
    // Four samples at a time with the scalar loop's operations. The sum of squares runs in four
    // partial sums (it only feeds the meter; the order changes nothing but its last bits).
    using namespace lanes;
    const Floats4 largestFinite = Floats4 { 1.0f, 1.0f, 1.0f, 1.0f } * std::numeric_limits<float>::max();
    const Floats4 dryV = Floats4 { 1.0f, 1.0f, 1.0f, 1.0f } * mixDry, wetV = Floats4 { 1.0f, 1.0f, 1.0f, 1.0f } * mixWet;
    // The rule of finiteOrZero for four samples at once. Only the wet signal needs it, as
    // delayInput has already bounded the dry one.
    const auto finite = [&](Floats4 x) { return keep(magnitude(x) <= largestFinite, x); };
    Floats4 topV = Floats4 {};
    Doubles4 squares = splat(0.0);
    for (; i + 4 <= n; i += 4)
    {
        const Floats4 l = loadFloats(dryLeft + i) * dryV + wetV * finite(loadFloats(left + i));
        const Floats4 r = loadFloats(dryRight + i) * dryV + wetV * finite(loadFloats(right + i));
        storeFloats(left + i, l);
        storeFloats(right + i, r);
        topV = larger(topV, larger(magnitude(l), magnitude(r)));
        // Widened before squaring, as in the scalar loop: the square of a large finite float would
        // overflow a float but fits a double.
        const Doubles4 wl = widen(l), wr = widen(r);
        squares += wl * wl;
        squares += wr * wr;
    }
    top = std::max(std::max(top, std::max(topV[0], topV[1])), std::max(topV[2], topV[3]));
    total += (squares[0] + squares[1]) + (squares[2] + squares[3]);
#endif
    for (; i < n; ++i)
    {
        const float l = dryLeft[i] * mixDry + mixWet * finiteOrZero(left[i]);
        const float r = dryRight[i] * mixDry + mixWet * finiteOrZero(right[i]);
        left[i] = l;
        right[i] = r;
        top = std::max(top, std::max(std::abs(l), std::abs(r)));
        total += (double) l * (double) l;
        total += (double) r * (double) r;
    }
    blockPeak = top;
    sum = total;
}

} // namespace

// The factory is called twice because the base class needs its buses before any member, descriptor
// included, exists. It must therefore describe the same plug-in both times. An empty function
// gives a default descriptor.
ShellProcessor::ShellProcessor(std::function<PluginDescriptor()> makeDescriptor)
    : juce::AudioProcessor(makeBuses(makeDescriptor ? makeDescriptor() : PluginDescriptor())),
      descriptor(makeDescriptor ? makeDescriptor() : PluginDescriptor()),
      parameterTree(*this, nullptr, juce::Identifier(descriptor.stateType), makeParameterLayout(descriptor))
{
    // rawValues follows descriptor.params one for one, so index i means the same parameter there,
    // in hostValues and in the arrays handed to the engine.
    for (const auto& spec : descriptor.params)
        rawValues.push_back(parameterTree.getRawParameterValue(spec.id));
    hostValues.assign(rawValues.size(), 0.0f);

    // The pointer is null when the id names no bool parameter, and the index is -1 when it names
    // no parameter at all. bypassOn goes by the index and then reports false.
    bypassParam = dynamic_cast<juce::AudioParameterBool*>(parameterTree.getParameter(descriptor.bypassId));
    bypassParamIndex = indexOf(descriptor.bypassId);

    engine = makeEngine(descriptor);
    startTimer(50);
}

ShellProcessor::ShellProcessor(const PluginDescriptor& d) : ShellProcessor([d] { return d; }) {}

ShellProcessor::~ShellProcessor()
{
    // Stopped before the members are destroyed, so that no tick reaches an engine that is gone.
    stopTimer();
}

const juce::String ShellProcessor::getName() const
{
    return descriptor.name;
}

void ShellProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int maxBlock = std::max(maximumExpectedSamplesPerBlock, 0);
    // Read before anything else uses them: latencyOf below works out the reported latency from
    // these values.
    getParameterValues(hostValues.data());

    engine->prepare(sampleRate, maxBlock, descriptor.midiEffect ? 0 : getTotalNumOutputChannels());
    const int reported = engine->latencyOf(hostValues.data());
    if (reported != getLatencySamples())
        setLatencySamples(reported);

    dryBuffer.setSize(2, maxBlock);
    sideBuffer.setSize(2, maxBlock);

    bypassMix = bypassOn() ? 1.0f : 0.0f;
    // A full fade takes 20 ms: at 48000 Hz the step is 1 / 960, so the mix goes from 0 to 1 in 960
    // samples. A sample rate of zero gives a step of 1, a jump within one sample.
    bypassStep = sampleRate > 0.0 ? (float) (1.0 / (0.02 * sampleRate)) : 1.0f;

    // The dry signal is held back by the engine's latency, so that the crossfade does not mix two
    // copies shifted in time. The line gets one cell more than the delay, which keeps it valid for
    // a delay of 0; delayInput takes the length minus one as the delay and leaves the last cell
    // unused.
    const int delay = std::max(engine->latency(), 0);
    dryDelay.setSize(2, delay + 1);
    dryDelay.clear();

    dryDelayPos = 0;
    prepared = true;
}

// Frees nothing: the engine and buffers stay as they were prepared, and as prepared stays true the
// idle work goes on after playback stops.
void ShellProcessor::releaseResources() {}

bool ShellProcessor::bypassOn() const
{
    return bypassParamIndex >= 0 && rawValues[(size_t) bypassParamIndex]->load() > 0.5f;
}

// Refreshes hostValues itself, because it runs ahead of processBlock's own read and is the only
// read on the MIDI effect path.
void ShellProcessor::runMidi(juce::MidiBuffer& midi, int numSamples)
{
    getParameterValues(hostValues.data());
    const auto host = readHostInfo();
    engine->processMidi(midi, numSamples, hostValues.data(), host);
}

void ShellProcessor::processMidiEffect(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    runMidi(midi, buffer.getNumSamples());
    // With no audio to measure, a note drives the meter: the first note-on found after the
    // engine's pass sets peak to full. The mask drops the channel, so 0x93 counts as 0x90.
    // Velocity 0 is passed over, since MIDI treats such a note-on as a note-off.
    for (const auto event : midi)
    {
        const auto* data = event.data;
        if (event.numBytes >= 3 && (data[0] & 0xF0) == 0x90 && data[2] != 0)
        {
            peak.exchange(1.0f);
            break;
        }
    }
}

void ShellProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    if (descriptor.midiEffect)
    {
        processMidiEffect(buffer, midi);
        return;
    }

    // An instrument starts from silence; either way the engine sees the MIDI once, first.
    if (descriptor.instrument)
        buffer.clear();
    if (descriptor.midiInput || descriptor.instrument)
        runMidi(midi, n);

    const int chans = std::min(buffer.getNumChannels(), std::min(getMainBusNumOutputChannels(), 2));
    const int inCh = getMainBusNumInputChannels();
    // The MIDI has been handled by now, so an empty block still delivers its events. Returning
    // here also keeps the divisor of the RMS in crossfadeAndMeter above zero.
    if (n == 0 || chans == 0)
        return;

    const float* scL = nullptr;
    const float* scR = nullptr;
    // Has to come before the mono input is copied to channel 1: with a mono main input, channel 1
    // is where the side chain starts, and the copy would overwrite it.
    readSideChain(buffer, n, scL, scR);

    if (inCh == 1 && chans == 2)
        buffer.copyFrom(1, 0, buffer, 0, 0, n);

    const int totalOut = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    // Output channels that carry neither processed audio nor host input may hold leftover data, so
    // they are silenced.
    for (int c = std::max(chans, getTotalNumInputChannels()); c < totalOut; ++c)
        buffer.clear(c, 0, n);

    getParameterValues(hostValues.data());
    const auto host = readHostInfo();

    // The dry copy must be taken before the engine runs, because the engine overwrites the input
    // in place.
    growTo(dryBuffer, n);
    delayInput(buffer, chans, n);

    engine->setSideChain(scL, scR);
    // Refers to the buffer's own memory, so the engine's writes land in buffer without a copy
    // back. Channels past chans stay out of its reach.
    juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), chans, n);
    engine->process(view, hostValues.data(), host);

    crossfadeAndMeter(buffer, chans, n);
}

// Copies the side chain out of the host's buffer, whose channels are reused for output. Both
// pointers stay null when the product has no side chain, the bus is disabled or the buffer lacks
// its channels; otherwise both are set.
void ShellProcessor::readSideChain(const juce::AudioBuffer<float>& buffer, int n, const float*& left,
                                   const float*& right)
{
    left = right = nullptr;
    if (!descriptor.sideChain || getBusCount(true) < 2)
        return;
    const int sideCh = getChannelCountOfBus(true, 1);
    const int first = getMainBusNumInputChannels();
    if (sideCh <= 0 || first >= buffer.getNumChannels())
        return;

    growTo(sideBuffer, n);
    sideBuffer.copyFrom(0, 0, buffer, first, 0, n);
    // A mono side chain feeds both sides. With a stereo main input, first is 2: a stereo side
    // chain gives second = 3, a mono one gives 2 again.
    const int second = sideCh > 1 && first + 1 < buffer.getNumChannels() ? first + 1 : first;
    sideBuffer.copyFrom(1, 0, buffer, second, 0, n);
    left = sideBuffer.getReadPointer(0);
    right = sideBuffer.getReadPointer(1);
}

// Fills dryBuffer with the bounded input from delay samples ago, using dryDelay as a ring of delay
// cells. With a delay of 4, position 3 and 6 samples, the runs are 1, 4 and 1 long and the next
// position is (3 + 6) % 4 = 1.
QIRO_VECTOR_CLONES
void ShellProcessor::delayInput(const juce::AudioBuffer<float>& buffer, int chans, int n)
{
    const int delay = dryDelay.getNumSamples() - 1;
    for (int c = 0; c < chans; ++c)
    {
        const float* in = buffer.getReadPointer(c);
        float* out = dryBuffer.getWritePointer(c);
        if (delay < 1)
        {
            for (int i = 0; i < n; ++i)
                out[i] = boundedInput(in[i]);
            continue;
        }
        // In straight runs up to the line's end: within a run every cell is read, then written.
        float* line = dryDelay.getWritePointer(c);
        int p = dryDelayPos;
        for (int i = 0; i < n;)
        {
            const int run = std::min(n - i, delay - p);
            for (int k = 0; k < run; ++k)
            {
                out[i + k] = line[p + k];
                line[p + k] = boundedInput(in[i + k]);
            }
            i += run;
            p += run;
            if (p == delay)
                p = 0;
        }
    }
    // Moved on only after the channel loop, since each channel has to start from the same
    // position.
    if (delay >= 1)
        dryDelayPos = (int) (((long long) dryDelayPos + n) % delay);
}

void ShellProcessor::crossfadeAndMeter(juce::AudioBuffer<float>& buffer, int chans, int n)
{
    const bool target = bypassOn() && !descriptor.engineBypass;
    const float goal = target ? 1.0f : 0.0f;

    float blockPeak = 0.0f;
    double sum = 0.0;
    // The exact comparison works because the ramp below is clamped to its goal and so ends on
    // precisely 0 or 1. A moving mix, or mono, takes the general loop, which steps once per sample
    // so that both channels get the same gain.
    if (bypassMix == goal && chans == 2)
        steadyCrossfade(buffer, dryBuffer, bypassMix, n, blockPeak, sum);
    else
    {
        for (int i = 0; i < n; ++i)
        {
            if (bypassMix < goal)
                bypassMix = std::min(goal, bypassMix + bypassStep);
            else if (bypassMix > goal)
                bypassMix = std::max(goal, bypassMix - bypassStep);

            for (int c = 0; c < chans; ++c)
            {
                float* data = buffer.getWritePointer(c);
                const float w = finiteOrZero(data[i]);
                const float out = dryBuffer.getReadPointer(c)[i] * bypassMix + (1.0f - bypassMix) * w;
                data[i] = out;
                blockPeak = std::max(blockPeak, std::abs(out));
                sum += (double) out * (double) out;
            }
        }
    }

    // peak holds the larger of its stored value and this block's, so a loud block is not hidden by
    // a quieter one after it; rms is replaced each block. The mean runs over all channels: two
    // channels of 512 samples at 0.5 sum to 256, and 256 / 1024 has the root 0.5.
    peak.exchange(std::max(peak.load(), blockPeak));
    rms.exchange((float) std::sqrt(sum / ((double) chans * (double) n)));
}

// Takes over only what the host supplies in usable form; for the rest the defaults of HostInfo
// stand. The result also goes to the shared members at the end, so they match what the engine is
// given.
HostInfo ShellProcessor::readHostInfo()
{
    HostInfo host;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto tempo = position->getBpm(); tempo.hasValue() && std::isfinite(*tempo) && *tempo > 1.0)
            {
                host.bpm = *tempo;
                host.hasBpm = true;
            }
            host.playing = position->getIsPlaying();
            if (const auto ppqPos = position->getPpqPosition(); ppqPos.hasValue() && std::isfinite(*ppqPos))
            {
                host.ppq = *ppqPos;
                host.hasPosition = true;
            }
            if (const auto sig = position->getTimeSignature(); sig.hasValue())
            {
                const int den = sig->denominator;
                // The signature is taken whole or not at all: 7/8 passes, while 4/3 leaves both
                // defaults in place.
                const bool denOk = den == 1 || den == 2 || den == 4 || den == 8 || den == 16 || den == 32;
                if (sig->numerator >= 1 && sig->numerator <= 64 && denOk)
                {
                    host.timeSigNum = sig->numerator;
                    host.timeSigDen = den;
                }
            }
        }
    }

    bpm.exchange((float) host.bpm);
    playing.exchange(host.playing);
    ppq.exchange(host.ppq);
    hasPosition.exchange(host.hasPosition);
    return host;
}

// Counts the editors that do the idle work. ShellEditor calls timerCallback from its own timer, so
// the processor's timer rests while the count is above zero and starts again when the last one
// leaves. The count never drops below zero, so a surplus release does no harm.
void ShellProcessor::carryIdleWork(bool byEditor)
{
    carriers = std::max(0, carriers + (byEditor ? 1 : -1));
    if (carriers > 0)
        stopTimer();
    else if (!isTimerRunning())
        startTimer(50);
}

void ShellProcessor::timerCallback()
{
    if (!prepared)
        return;
    // A local array, because hostValues is written during processing and this runs from a timer.
    std::vector<float> values(rawValues.size());
    getParameterValues(values.data());
    engine->idle(values.data());
    // Asked after idle, so a latency that changed during the idle work is reported on the same
    // tick.
    const int now = engine->latency();
    if (now != getLatencySamples())
        setLatencySamples(now);
}

double ShellProcessor::getTailLengthSeconds() const
{
    // Kept apart from hostValues for the same reason as in timerCallback.
    std::vector<float> values(rawValues.size());
    getParameterValues(values.data());
    return engine->tailSeconds(values.data());
}

bool ShellProcessor::acceptsMidi() const
{
    return descriptor.midiEffect || descriptor.instrument || descriptor.midiInput;
}

bool ShellProcessor::producesMidi() const { return descriptor.midiEffect; }
bool ShellProcessor::isMidiEffect() const { return descriptor.midiEffect; }

juce::AudioProcessorParameter* ShellProcessor::getBypassParameter() const
{
    return bypassParam;
}

// The one place that picks the editor. Windows builds have no web view that can run the page
// yet, so they show the plain editor.
juce::AudioProcessorEditor* ShellProcessor::createEditor()
{
#if JUCE_WINDOWS
    return new PlainEditor(*this);
#else
    return new ShellEditor(*this);
#endif
}

bool ShellProcessor::hasEditor() const { return true; }

bool ShellProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return isLayoutSupported(descriptor, layouts);
}

// Writes one value per descriptor parameter, so out needs room for rawValues.size() floats. Each
// is loaded on its own: a change arriving midway may show in later values and not in earlier ones.
void ShellProcessor::getParameterValues(float* out) const
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        out[i] = rawValues[i]->load();
}

// A linear search that gives the parameter's place in host order, or -1 for an unknown id; callers
// must test for that before indexing.
int ShellProcessor::indexOf(const juce::String& id) const
{
    for (size_t i = 0; i < descriptor.params.size(); ++i)
        if (descriptor.params[i].id == id)
            return (int) i;
    return -1;
}

void ShellProcessor::setUiText(const juce::String& text)
{
    // The same lock guards getUiText, so a reader gets either the old text or the new one. Text
    // beyond MAX_UI_TEXT characters is cut off without notice.
    const juce::ScopedLock lock(uiLock);
    uiText = text.substring(0, MAX_UI_TEXT);
}

juce::String ShellProcessor::getUiText() const
{
    const juce::ScopedLock lock(uiLock);
    return uiText;
}

} // namespace qiro
