// Page messages as the bridge hands them over: any text, each line one "qiro" event's payload,
// parsed and handled as the editor does, with snapshots built in between. Nothing may crash,
// the parameters stay inside their ranges and every snapshot is JSON the page can read.
#include "Shared/vst3/QiroShell/PageJson.h"
#include "Shared/vst3/QiroShell/PageProtocol.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_page_messages: %s\n", what);
    std::abort();
}

struct Window : qiro::PageWindow
{
    bool pageShowing() override { return true; }
    void emitToPage(const juce::String&, const juce::String& json) override
    {
        if (!juce::JSON::parse(json).isObject())
            fail("snapshot is not a JSON object");
    }
    double fitScale() override { return 1.6; }
    void resizeTo(int w, int h) override
    {
        if (w < 450 || w > 1440 || h < 280 || h > 896)
            fail("zoom outside its bounds");
    }
    double visibleShare() override { return 1.0; }
};

// Kept for the whole run and reachable to the end, so the leak check passes over it.
struct Run
{
    juce::ScopedJuceInitialiser_GUI juce;
    qiro::ShellProcessor processor;
    Window window;
};
Run* run = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    run = new Run();
    run->processor.prepareToPlay(48000.0, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*>(data);
    if (!juce::CharPointer_UTF8::isValidString(chars, (int) size))
        return 0;
    auto* processor = &run->processor;
    qiro::PageProtocol protocol(*processor, run->window);
    const auto lines = juce::StringArray::fromLines(juce::String::fromUTF8(chars, (int) size));
    for (int k = 0; k < lines.size(); ++k)
    {
        protocol.handlePageMessage(qiro::parsePageJson(lines[k]));
        if (k % 3 == 2)
            protocol.tick();
    }
    protocol.endGestures();

    const auto& params = processor->descriptor.params;
    std::vector<float> values(params.size());
    processor->getParameterValues(values.data());
    for (size_t i = 0; i < params.size(); ++i)
        if (!(values[i] >= params[i].min && values[i] <= params[i].max))
            fail("parameter outside its range");
    if (processor->getUiText().length() > qiro::ShellProcessor::MAX_UI_TEXT)
        fail("page text longer than its bound");
    return 0;
}
