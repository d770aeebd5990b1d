// qiro_page_host: the shell processor and the page bridge without a window, for the browser
// tests. It serves the tests' own page and talks to it as the editor does; the test drives it
// through lines on standard input and reads what happened from standard output:
//   open [face]     -> "open N URL"     a new page session (an editor without a window), serving
//                                       the tests' own page, or with "face" the product's
//   close N         -> "closed N"       the session goes, as when the window closes
//   load TEXT       -> "loaded"         a stored state with TEXT as its page text is loaded
//   value ID        -> "value ID V"     a parameter's current value in its own unit
//   noise SECONDS   -> "played DB"      that long of steady white noise (-30 dB RMS) through the
//                                       processor in 512-sample blocks, at once; DB is the
//                                       output's RMS level
//   quit
// and reports the host's view: "changed INDEX V", "begin INDEX", "end INDEX", "resize W H".
// For the stand-alone's test it also reads and writes the page text in the wrapper's settings:
//   qiro_page_host --write-settings TEXT FILE     a settings file whose stored state has TEXT
//   qiro_page_host --read-settings FILE           prints the page text of the stored state
//   qiro_page_host --read-value ID FILE           prints a parameter's value in the stored state
#include "../TestPage.h"
#include "HostedDescriptor.h"
#include "Shared/vst3/QiroShell/PageConnection.h"
#include "Shared/vst3/QiroShell/PageProtocol.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{
void say(const juce::String& line)
{
    std::cout << line << std::endl;
}

// What the editor is to the page, minus the window: ticks every 33 ms, always showing.
class HeadlessPage : private qiro::PageWindow, private juce::Timer
{
public:
    HeadlessPage(qiro::ShellProcessor& processor, const qiro::WebResources& page)
        : protocol(processor, *this), connection(page, protocol)
    {
        startTimer(33);
    }
    ~HeadlessPage() override
    {
        stopTimer();
        protocol.endGestures();
    }

    juce::String url() const { return connection.url(); }

private:
    void timerCallback() override { protocol.tick(); }
    bool pageShowing() override { return true; }
    void emitToPage(const juce::String& id, const juce::String& json) override { connection.emit(id, json); }
    double fitScale() override { return 1.6; }
    void resizeTo(int w, int h) override { say("resize " + juce::String(w) + " " + juce::String(h)); }
    double visibleShare() override { return 1.0; }

    qiro::PageProtocol protocol;
    qiro::PageConnection connection;
};

class HostReport : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        say("changed " + juce::String(index) + " " + juce::String(value));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { say("begin " + juce::String(index)); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { say("end " + juce::String(index)); }
};

class PageHost
{
public:
    PageHost()
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        processor.addListener(&report);
    }
    ~PageHost()
    {
        pages.clear();
        processor.removeListener(&report);
    }

    void command(const juce::String& line)
    {
        const auto verb = line.upToFirstOccurrenceOf(" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf(" ", false, false);
        if (verb == "open")
        {
            // "open face" serves the product's own page from its descriptor, as the editor does.
            const auto& resources = rest == "face" ? processor.descriptor.webResources : shelltest::testPage();
            auto page = std::make_unique<HeadlessPage>(processor, resources);
            say("open " + juce::String(++count) + " " + page->url());
            pages[count] = std::move(page);
        }
        else if (verb == "close")
        {
            pages.erase(rest.getIntValue());
            say("closed " + rest);
        }
        else if (verb == "load")
            load(rest);
        else if (verb == "value")
        {
            if (auto* v = processor.parameterTree.getRawParameterValue(rest))
                say("value " + rest + " " + juce::String(v->load()));
        }
        else if (verb == "noise")
            noise(rest.getDoubleValue());
        else if (verb == "quit")
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

private:
    static constexpr int BLOCK = 512;

    void noise(double seconds)
    {
        // Uniform white noise of this peak has an RMS of -30 dB.
        const float peak = 0.0316228f * std::sqrt(3.0f);
        juce::AudioBuffer<float> block(2, BLOCK);
        juce::MidiBuffer midi;
        double sum = 0.0;
        const int blocks = juce::jmax(1, (int) std::ceil(seconds * 48000.0 / BLOCK));
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < BLOCK; ++i)
                    block.setSample(c, i, peak * (2.0f * random.nextFloat() - 1.0f));
            processor.processBlock(block, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < BLOCK; ++i)
                    sum += (double) block.getSample(c, i) * block.getSample(c, i);
        }
        say("played " + juce::String(10.0 * std::log10(sum / (2.0 * BLOCK * blocks) + 1e-30), 2));
    }

    void load(const juce::String& text)
    {
        qiro::ShellProcessor source { &hostedDescriptor };
        source.setUiText(text);
        juce::MemoryBlock block;
        source.getStateInformation(block);
        processor.setStateInformation(block.getData(), (int) block.getSize());
        say("loaded");
    }

    qiro::ShellProcessor processor { &hostedDescriptor };
    HostReport report;
    juce::Random random { 7 };
    std::map<int, std::unique_ptr<HeadlessPage>> pages;
    int count = 0;
};
} // namespace

namespace
{
int writeSettings(const juce::String& text, const juce::File& file)
{
    qiro::ShellProcessor source { &hostedDescriptor };
    source.setUiText(text);
    juce::MemoryBlock block;
    source.getStateInformation(block);
    juce::XmlElement settings("PROPERTIES");
    auto* value = settings.createNewChildElement("VALUE");
    value->setAttribute("name", "filterState");
    value->setAttribute("val", block.toBase64Encoding());
    return settings.writeTo(file) ? 0 : 1;
}

// The processor's stored state out of the wrapper's settings file, or null.
std::unique_ptr<juce::XmlElement> storedState(const juce::File& file)
{
    const auto settings = juce::XmlDocument::parse(file);
    if (settings == nullptr)
        return {};
    for (auto* value : settings->getChildWithTagNameIterator("VALUE"))
    {
        juce::MemoryBlock block;
        if (value->getStringAttribute("name") == "filterState" && block.fromBase64Encoding(value->getStringAttribute("val")))
            return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    }
    return {};
}

int readSettings(const juce::File& file)
{
    const auto state = storedState(file);
    if (state == nullptr)
        return 1;
    say(state->getStringAttribute("ui"));
    return 0;
}

int readValue(const juce::String& id, const juce::File& file)
{
    const auto state = storedState(file);
    if (state == nullptr)
        return 1;
    for (auto* param : state->getChildWithTagNameIterator("PARAM"))
        if (param->getStringAttribute("id") == id)
        {
            say(param->getStringAttribute("value"));
            return 0;
        }
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc == 4 && juce::String(argv[1]) == "--write-settings")
        return writeSettings(juce::String::fromUTF8(argv[2]), juce::File(juce::String::fromUTF8(argv[3])));
    if (argc == 3 && juce::String(argv[1]) == "--read-settings")
        return readSettings(juce::File(juce::String::fromUTF8(argv[2])));
    if (argc == 4 && juce::String(argv[1]) == "--read-value")
        return readValue(juce::String::fromUTF8(argv[2]), juce::File(juce::String::fromUTF8(argv[3])));
    auto host = std::make_unique<PageHost>();
    auto* mm = juce::MessageManager::getInstance();

    // Commands are read on their own thread and run on the message thread, in order.
    std::thread reader([mm, h = host.get()] {
        std::string line;
        while (std::getline(std::cin, line))
        {
            const auto command = juce::String(line).trim();
            mm->callAsync([h, command] { h->command(command); });
            if (command == "quit")
                return;
        }
        mm->callAsync([mm] { mm->stopDispatchLoop(); });
    });

    say("started");
    mm->runDispatchLoop();
    host.reset();
    reader.join();
    return 0;
}
