/*
 * Loads the bundle's first plug-in through JUCE's VST3 host and drives it block by block on the
 * calling thread. The scan result is shared by the whole process, while each load creates a
 * separate instance from it. Latency is read in two ways, as JUCE's host knows it and straight
 * from the plug-in's interface, and preparing succeeds only once the two agree. Rendering
 * therefore comes after preparing; the impulse measurement does both itself.
 */
#include "HostedPlugin.h"

#include "BundleLocation.h"

// Asks for the SDK's declarations only, since its definitions are already compiled into JUCE's own
// module.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <algorithm>
#include <cmath>

namespace varnhost
{
namespace
{
juce::VST3PluginFormat& vst3Format()
{
    static juce::VST3PluginFormat format;
    return format;
}

// Every early return sets problem and leaves types empty, which is what load() tests for.
BundleScan makeScan()
{
    BundleScan scan;
    const auto requested = requestedBundlePath();
    if (requested.isEmpty())
    {
        scan.problem = "no bundle given: pass --bundle PATH or set VARN_VST3_BUNDLE";
        return scan;
    }

    scan.bundle = bundleFolderFor(requested);
    if (scan.bundle == juce::File() || !scan.bundle.isDirectory())
    {
        scan.problem = "no .vst3 bundle folder at or above \"" + requested + "\"";
        return scan;
    }

    juce::KnownPluginList list;
    list.scanAndAddFile(scanPathFor(scan.bundle), false, scan.types, vst3Format());
    if (scan.types.isEmpty())
        scan.problem = "JUCE's VST3 format found no plug-in in \"" + scan.bundle.getFullPathName()
                       + "\" (the module did not load or its factory is empty)";
    return scan;
}

// JUCE hands over the component in a callback made during getExtensions(), so the pointer is set
// by the time that returns, or still null for an instance that is no VST3 client. No reference is
// added: the instance keeps ownership, and callers must not release it.
Steinberg::Vst::IComponent* componentOf(juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions(visitor);
    return visitor.component;
}
} // namespace

const BundleScan& scanBundle()
{
    // A failed scan is kept as well, so later loads report the same problem without trying again.
    static const BundleScan scan = makeScan();
    return scan;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load(juce::String& problem)
{
    const auto& scan = scanBundle();
    if (scan.types.isEmpty())
    {
        problem = scan.problem;
        return nullptr;
    }

    juce::String error;
    // Rate and block size are only starting values here; prepare() replaces them.
    auto instance = vst3Format().createInstanceFromDescription(*scan.types[0], 48000.0, 512, error);
    if (instance == nullptr)
    {
        problem = "could not create an instance of \"" + scan.types[0]->name + "\": "
                  + (error.isNotEmpty() ? error : juce::String("no reason given"));
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<HostedPlugin>(new HostedPlugin(std::move(instance)));
}

HostedPlugin::HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> created)
    : instance(std::move(created))
{
}

HostedPlugin::~HostedPlugin()
{
    instance->releaseResources();
}

juce::AudioProcessorParameter* HostedPlugin::parameter(const juce::String& name) const
{
    // The generous length limit keeps getName() from shortening a long name, which would then fail
    // to match. With duplicate names the first one wins.
    for (auto* p : instance->getParameters())
        if (p->getName(1024) == name)
            return p;
    return nullptr;
}

juce::Array<juce::AudioProcessorParameter*> HostedPlugin::ownParameters() const
{
    juce::Array<juce::AudioProcessorParameter*> own(instance->getParameters().getRawDataPointer(),
                                                    instance->getParameters().size());
    // Both conditions matter: a plug-in with a single program keeps a last parameter that happens
    // to be called "Program". The removal acts on a copy, so the instance's own list stays whole.
    if (instance->getNumPrograms() > 1 && !own.isEmpty() && own.getLast()->getName(100) == "Program")
        own.removeLast();
    return own;
}

void HostedPlugin::setNormalised(const juce::String& name, float value)
{
    // An unknown name is ignored without any report. The value is the normalised 0 to 1 position,
    // not the parameter's own unit.
    if (auto* p = parameter(name))
        p->setValueNotifyingHost(value);
}

bool HostedPlugin::prepare(double rate, int block)
{
    instance->releaseResources();
    instance->prepareToPlay(rate, block);
    return waitForLatencyReport();
}

bool HostedPlugin::prepareLive(double rate, int block)
{
    instance->prepareToPlay(rate, block);
    return waitForLatencyReport();
}

// Returns -1 when the component or its audio interface cannot be had. No real latency is negative,
// so that value cannot pass for agreement in waitForLatencyReport().
int HostedPlugin::reportedLatency() const
{
    auto* component = componentOf(*instance);
    if (component == nullptr)
        return -1;

    Steinberg::Vst::IAudioProcessor* audio = nullptr;
    if (component->queryInterface(Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**>(&audio))
            != Steinberg::kResultOk
        || audio == nullptr)
        return -1;

    const auto latency = static_cast<int>(audio->getLatencySamples());
    // A successful queryInterface() adds a reference, which has to be given back here.
    audio->release();
    return latency;
}

juce::StringArray HostedPlugin::programListNames() const
{
    juce::StringArray names;
    auto* component = componentOf(*instance);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (component == nullptr
        || component->queryInterface(Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**>(&units))
               != Steinberg::kResultOk
        || units == nullptr)
        return names;

    Steinberg::Vst::ProgramListInfo list {};
    if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == Steinberg::kResultOk)
    {
        for (Steinberg::int32 i = 0; i < list.programCount; ++i)
        {
            Steinberg::Vst::String128 name {};
            // A name that cannot be read becomes an empty entry, so positions in the result still
            // match program indices.
            if (units->getProgramName(list.id, i, name) != Steinberg::kResultOk)
                name[0] = 0;
            const auto* chars = reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name);
            names.add(juce::String(juce::CharPointer_UTF16(chars)));
        }
    }
    units->release();
    return names;
}

// The plug-in announces a latency change from its own message thread; JUCE's host applies it
// on this (the host's message) thread, so the loop has to run for the news to arrive.
bool HostedPlugin::waitForLatencyReport()
{
    auto* messages = juce::MessageManager::getInstance();
    // Up to 400 rounds of 5 ms, about two seconds. The loop runs before the first comparison, so a
    // change already queued is delivered before the figures are compared.
    for (int waited = 0; waited < 2000; waited += 5)
    {
        messages->runDispatchLoopUntil(5);
        if (instance->getLatencySamples() == reportedLatency())
            return true;
    }
    return false;
}

int HostedPlugin::inputChannels() const
{
    return instance->getTotalNumInputChannels();
}

int HostedPlugin::outputChannels() const
{
    return instance->getTotalNumOutputChannels();
}

juce::AudioBuffer<float> HostedPlugin::render(const juce::AudioBuffer<float>& input, int block,
                                              const std::function<void(int)>& beforeBlock)
{
    const int length = input.getNumSamples();
    const int ins = inputChannels();
    const int outs = outputChannels();
    // A block size of zero or less would keep the loop below from advancing.
    block = std::max(1, block);

    juce::AudioBuffer<float> output(std::max(1, outs), length);
    output.clear();
    // processBlock() works in place, reading inputs from and writing outputs to the same buffer,
    // so it needs the larger of the two channel counts.
    juce::AudioBuffer<float> work(std::max({ ins, outs, 1 }), block);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < length; pos += block)
    {
        const int n = std::min(block, length - pos);
        if (beforeBlock)
            beforeBlock(pos);

        // Only the last block can be shorter: 1000 samples at 480 run as 480, 480 and 40. The
        // final true reuses the storage already allocated.
        work.setSize(work.getNumChannels(), n, false, false, true);
        // Removes the previous block's output, so plug-in inputs that the given buffer has no
        // channel for receive silence.
        work.clear();
        for (int c = 0; c < ins && c < input.getNumChannels(); ++c)
            work.copyFrom(c, 0, input, c, pos, n);

        midi.clear();
        instance->processBlock(work, midi);

        for (int c = 0; c < outs; ++c)
            output.copyFrom(c, pos, work, c, 0, n);
    }
    return output;
}

void HostedPlugin::processEmptyBlock()
{
    // No samples, but still the full channel count that the plug-in's buses expect.
    juce::AudioBuffer<float> empty(std::max({ inputChannels(), outputChannels(), 1 }), 0);
    juce::MidiBuffer midi;
    instance->processBlock(empty, midi);
}

HostedPlugin::Impulse HostedPlugin::measureImpulse(double rate, int block)
{
    Impulse result;
    // On a timeout the caller gets the defaults, a delay of -1 and a peak of 0.
    if (!prepare(rate, block))
        return result;

    // The impulse comes after a short run-in, away from block boundaries.
    const int at = static_cast<int>(0.02 * rate) + 7;
    const int latency = instance->getLatencySamples();
    // Leaves room behind the delayed impulse for its ringing. At 48 kHz with blocks of 480 the
    // impulse is at 967, seven samples into the third block, and the length is 3360 samples more
    // than that plus the latency.
    const int length = at + latency + static_cast<int>(0.05 * rate) + 2 * block;

    juce::AudioBuffer<float> input(std::max(1, inputChannels()), length);
    input.clear();
    for (int c = 0; c < input.getNumChannels(); ++c)
        input.setSample(c, at, 1.0f);

    const auto output = render(input, block);
    int where = 0;
    // The strict comparison keeps the first of equal peaks. Silent output leaves where at 0, so
    // the delay comes out negative, -967 in the example above.
    for (int i = 0; i < length; ++i)
        if (std::abs(output.getSample(0, i)) > std::abs(output.getSample(0, where)))
            where = i;

    result.delay = where - at;
    result.peak = std::abs(output.getSample(0, where));
    return result;
}

} // namespace varnhost
