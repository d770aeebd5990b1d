/*
 * Drives qiro::PageProtocol from both sides without a web view. JSON goes in through Rig::send;
 * the effects are read from a real ShellProcessor's parameters and page text, from the host
 * notifications in HostLog and from the calls recorded by FakeWindow. A table covers single
 * messages and short sequences, each row on a fresh Rig, so no state passes from one row to the
 * next. The later tests cover what needs an order of calls: gestures, snapshots on each tick,
 * state loads and a hidden page.
 */
#include "Shared/vst3/QiroShell/PageJson.h"
#include "Shared/vst3/QiroShell/PageProtocol.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// The window as the protocol sees it: records what it is asked to do.
struct FakeWindow : qiro::PageWindow
{
    bool showing = true;
    // The largest zoom the protocol may apply; a table row can replace it.
    double fit = 1.6;
    std::vector<std::pair<int, int>> resizes;
    juce::StringArray sent;

    bool pageShowing() override { return showing; }
    void emitToPage(const juce::String& id, const juce::String& json) override
    {
        // Checked on every emission, so a snapshot sent under another event name fails whichever
        // test caused it.
        EXPECT_EQ(id, "qiroState");
        sent.add(json);
    }
    double fitScale() override { return fit; }
    void resizeTo(int w, int h) override { resizes.emplace_back(w, h); }
    double visibleShare() override { return 1.0; }
};

// Host notifications and gestures, by parameter index.
struct HostLog : juce::AudioProcessorListener
{
    // Separate lists, so they show how often and for which parameter, but not how the three kinds
    // of call interleave.
    std::vector<int> changed, begun, ended;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { changed.push_back(index); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { begun.push_back(index); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { ended.push_back(index); }
};

// The protocol takes the processor and the window when it is built, so both are declared before it
// and destroyed after it. The listener is removed in the destructor's body, while host and
// processor are both still alive.
struct Rig
{
    qiro::ShellProcessor processor;
    FakeWindow window;
    qiro::PageProtocol protocol { processor, window };
    HostLog host;

    Rig() { processor.addListener(&host); }
    ~Rig() { processor.removeListener(&host); }

    // Refused text arrives at the protocol as a void var, so the malformed rows also check that
    // the protocol does nothing with one.
    void send(const juce::String& json) { protocol.handlePageMessage(qiro::parsePageJson(json)); }
    // For the ids of existing parameters only: JUCE gives a null pointer for an unknown id, and
    // this reads through it at once.
    float value(const char* id) { return processor.parameterTree.getRawParameterValue(id)->load(); }
};

// What a row leaves behind. The defaults are the untouched state (reduction 12, bypass off, no
// gestures, no resizes, no page text, nothing sent), so an empty pair of braces in the table means
// that the messages had no effect. The arguments are positional; a row gives them up to the last
// one it changes.
struct Expect
{
    Expect(float r = 12.0f, float b = 0.0f, size_t begins = 0, size_t ends = 0, std::vector<std::pair<int, int>> sizes = {},
           int ui = 0, int sent = 0)
        : reduction(r), bypass(b), begun(begins), ended(ends), resizes(std::move(sizes)), uiLength(ui), snapshots(sent)
    {
    }
    float reduction, bypass;
    size_t begun, ended;
    std::vector<std::pair<int, int>> resizes;
    int uiLength, snapshots;
};

// One table row: messages sent in order to a single Rig, and the state expected after the last of
// them.
struct Case
{
    Case(const char* n, std::vector<juce::String> m, Expect e, double f = 1.6)
        : name(n), messages(std::move(m)), expect(std::move(e)), fit(f)
    {
    }
    const char* name;
    std::vector<juce::String> messages;
    Expect expect;
    double fit;
};

// Both are longer than the 8000 characters kept as page text, and both must still get through the
// JSON check to be cut rather than refused.
const juce::String longUi = "{\"t\":\"ui\",\"v\":\"" + juce::String::repeatedString("u", 9000) + "\"}";
const juce::String hugeUi = "{\"t\":\"ui\",\"v\":\"" + juce::String::repeatedString("h", 60000) + "\"}";
const juce::String deep = juce::String::repeatedString("[", 20000);

// Uses the strings above, which have to be initialised first; they are, as they stand earlier in
// the same file.
const std::vector<Case>& cases()
{
    // The zoom rows work out from a page of 900 by 560. A zoom of 3 is held to the fit of 1.6 and
    // asks for 1440 by 896; a zoom of 0.1 is raised to 0.5 and asks for 450 by 280. Where a row
    // expects a message to be ignored after an earlier one took effect, as in set_string_ignored,
    // the earlier value of 30 has to survive.
    static const std::vector<Case> table = {
        { "set_clamped_to_maximum", { R"({"t":"set","id":"reduction","v":55})" }, { 40.0f } },
        { "set_clamped_to_minimum", { R"({"t":"set","id":"reduction","v":-3})" }, { 0.0f } },
        { "set_string_ignored", { R"({"t":"set","id":"reduction","v":30})", R"({"t":"set","id":"reduction","v":"12"})" }, { 30.0f } },
        { "set_infinite_ignored", { R"({"t":"set","id":"reduction","v":1e400})" }, {} },
        { "set_unknown_id_ignored", { R"({"t":"set","id":"smoothing","v":3})", R"({"t":"set","v":3})" }, {} },
        { "bypass_true", { R"({"t":"set","id":"bypass","v":true})" }, { 12.0f, 1.0f } },
        { "bypass_one", { R"({"t":"set","id":"bypass","v":1})" }, { 12.0f, 1.0f } },
        { "bypass_false_after_true", { R"({"t":"set","id":"bypass","v":true})", R"({"t":"set","id":"bypass","v":false})" }, {} },
        { "double_grab_opens_one", { R"({"t":"grab","id":"reduction","v":true})", R"({"t":"grab","id":"reduction","v":true})" }, { 12.0f, 0.0f, 1, 0 } },
        { "grab_bracket", { R"({"t":"grab","id":"reduction","v":true})", R"({"t":"set","id":"reduction","v":20})", R"({"t":"grab","id":"reduction","v":false})" }, { 20.0f, 0.0f, 1, 1 } },
        { "lone_grab_false", { R"({"t":"grab","id":"reduction","v":false})" }, {} },
        { "grab_number_ignored", { R"({"t":"grab","id":"reduction","v":1})" }, {} },
        { "grab_unknown_ignored", { R"({"t":"grab","id":"nothing","v":true})" }, {} },
        { "zoom_bounded_by_fit", { R"({"t":"zoom","v":3})" }, { 12.0f, 0.0f, 0, 0, { { 1440, 896 } } } },
        { "zoom_raised_to_half", { R"({"t":"zoom","v":0.1})" }, { 12.0f, 0.0f, 0, 0, { { 450, 280 } } }, 0.5 },
        { "zoom_string_ignored", { R"({"t":"zoom","v":"1.5"})" }, {} },
        { "zoom_bool_ignored", { R"({"t":"zoom","v":true})" }, {} },
        { "ui_cut_to_8000", { longUi }, { 12.0f, 0.0f, 0, 0, {}, 8000 } },
        { "ui_huge_string", { hugeUi }, { 12.0f, 0.0f, 0, 0, {}, 8000 } },
        { "ui_number_ignored", { R"({"t":"ui","v":5})" }, {} },
        { "unknown_type", { R"({"t":"explode","id":"reduction","v":40})" }, {} },
        { "no_type", { R"({"id":"reduction","v":40})" }, {} },
        { "type_not_string", { R"({"t":1,"id":"reduction","v":40})" }, {} },
        { "not_an_object", { R"(["set","reduction",40])", R"("set")", "40" }, {} },
        { "digits_19", { R"({"t":"set","id":"reduction","v":1234567890123456789})" }, {} },
        { "digits_30_negative", { R"({"t":"set","id":"reduction","v":-123456789012345678901234567890})" }, {} },
        { "lone_minus", { "-", "{\"t\":\"set\",\"id\":\"reduction\",\"v\":-" }, {} },
        { "deep_nesting", { deep, "{\"t\":\"msg\",\"v\":" + deep }, {} },
        { "msg_any_value", { R"({"t":"msg","v":{"type":"set","k":"nothing","v":1}})", R"({"t":"msg","v":7})" }, {} },
        { "ready_sends_full", { R"({"t":"ready"})" }, { 12.0f, 0.0f, 0, 0, {}, 0, 1 } },
    };
    return table;
}

class PageMessages : public testing::TestWithParam<Case>
{};
} // namespace

TEST_P(PageMessages, HaveTheirEffectAndNoOther)
{
    const auto& c = GetParam();
    Rig rig;
    // Set before the first message, since a zoom is bounded by the fit when it is handled.
    rig.window.fit = c.fit;
    for (const auto& m : c.messages)
        rig.send(m);

    EXPECT_FLOAT_EQ(rig.value("reduction"), c.expect.reduction);
    // No row names threshold, so a value other than its default of 4 means that a message reached
    // the wrong parameter.
    EXPECT_FLOAT_EQ(rig.value("threshold"), 4.0f);
    EXPECT_FLOAT_EQ(rig.value("bypass"), c.expect.bypass);
    EXPECT_EQ(rig.host.begun.size(), c.expect.begun);
    EXPECT_EQ(rig.host.ended.size(), c.expect.ended);
    EXPECT_EQ(rig.window.resizes, c.expect.resizes);
    EXPECT_EQ(rig.processor.getUiText().length(), c.expect.uiLength);
    EXPECT_EQ(rig.window.sent.size(), c.expect.snapshots);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, PageMessages, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(PageProtocol, ASetNotifiesTheHostAndGrabsBracketIt)
{
    Rig rig;
    rig.send(R"({"t":"grab","id":"threshold","v":true})");
    rig.send(R"({"t":"set","id":"threshold","v":-6})");
    rig.send(R"({"t":"grab","id":"threshold","v":false})");
    // Index 1 is threshold, the second parameter. One entry in each list means that the set was
    // reported once and opened no gesture of its own inside the grab.
    EXPECT_EQ(rig.host.begun, std::vector<int> { 1 });
    EXPECT_EQ(rig.host.changed, std::vector<int> { 1 });
    EXPECT_EQ(rig.host.ended, std::vector<int> { 1 });
    EXPECT_FLOAT_EQ(rig.value("threshold"), -6.0f);
}

TEST(PageProtocol, EndGesturesClosesEveryOpenGestureOnce)
{
    Rig rig;
    rig.send(R"({"t":"grab","id":"reduction","v":true})");
    rig.send(R"({"t":"grab","id":"bypass","v":true})");
    rig.protocol.endGestures();
    // The second call finds nothing open and must not report an end again, which would make the
    // count 4 instead of 2.
    rig.protocol.endGestures();
    EXPECT_EQ(rig.host.ended.size(), 2u);
    EXPECT_TRUE(rig.protocol.openGestures().isEmpty());
}

namespace
{
// The property names in the order they stand in the text, or an empty list if the text is not a
// JSON object.
juce::StringArray keysOf(const juce::String& json)
{
    juce::StringArray keys;
    const auto v = juce::JSON::parse(json);
    if (auto* o = v.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add(p.name.toString());
    return keys;
}
} // namespace

TEST(PageProtocol, SnapshotsCarryTheirKeysInOrderShortAndFull)
{
    Rig rig;
    // Gives the processor its sample rate, read back below as sr.
    rig.processor.setRateAndBufferSizeDetails(48000.0, 256);
    rig.processor.prepareToPlay(48000.0, 256);
    rig.processor.setUiText("page text");
    rig.protocol.tick();
    EXPECT_TRUE(rig.window.sent.isEmpty()) << "nothing before the page is ready";

    // The ready message is answered at once with a full snapshot, sent[0]; the tick after it sends
    // the short one, sent[1].
    rig.send(R"({"t":"ready"})");
    rig.protocol.tick();
    ASSERT_EQ(rig.window.sent.size(), 2);

    const juce::StringArray shortKeys { "p", "x", "peak", "rms", "clip", "bpm", "playing", "ppq", "hasPos" };
    // The full form is the short one with three keys added at the end, so the comparison checks
    // the order as well as the names.
    auto fullKeys = shortKeys;
    fullKeys.addArray(juce::StringArray { "ui", "sr", "standalone" });
    EXPECT_EQ(keysOf(rig.window.sent[0]), fullKeys);
    EXPECT_EQ(keysOf(rig.window.sent[1]), shortKeys);

    const auto full = juce::JSON::parse(rig.window.sent[0]);
    EXPECT_EQ(keysOf(juce::JSON::toString(full["p"])), (juce::StringArray { "reduction", "threshold", "bypass" }));
    // Either type will do, as a whole number may be written with or without a decimal point and be
    // read back accordingly.
    EXPECT_TRUE(full["p"]["reduction"].isDouble() || full["p"]["reduction"].isInt());
    EXPECT_DOUBLE_EQ((double) full["p"]["reduction"], 12.0);
    EXPECT_DOUBLE_EQ((double) full["p"]["threshold"], 4.0);
    EXPECT_TRUE(full["p"]["bypass"].isBool());
    EXPECT_EQ(full["ui"].toString(), "page text");
    EXPECT_DOUBLE_EQ((double) full["sr"], 48000.0);
    EXPECT_FALSE((bool) full["standalone"]);
    // No play head is set here, so the tempo is the fallback of 120 and no position is reported.
    EXPECT_DOUBLE_EQ((double) full["bpm"], 120.0);
    EXPECT_FALSE((bool) full["hasPos"]);
    EXPECT_EQ(full["x"]["type"].toString(), "meter");
}

TEST(PageProtocol, PeakIsReadOnceAndAStateLoadBringsAFullSnapshot)
{
    Rig rig;
    rig.send(R"({"t":"ready"})");
    // Stored after the ready message, whose own snapshot is sent[0], so the first tick is the one
    // to pick it up. That tick sends 0.75 and clears it, and the second sends 0.
    rig.processor.peak.store(0.75f);
    rig.protocol.tick();
    rig.protocol.tick();
    ASSERT_EQ(rig.window.sent.size(), 3);
    EXPECT_DOUBLE_EQ((double) juce::JSON::parse(rig.window.sent[1])["peak"], 0.75);
    EXPECT_DOUBLE_EQ((double) juce::JSON::parse(rig.window.sent[2])["peak"], 0.0);

    // A second processor makes the state block, so the text restored below can only have come from
    // the block.
    qiro::ShellProcessor other;
    other.setUiText("restored");
    juce::MemoryBlock block;
    other.getStateInformation(block);
    rig.processor.setStateInformation(block.getData(), (int) block.getSize());
    rig.protocol.tick();
    EXPECT_EQ(juce::JSON::parse(rig.window.sent[3])["ui"].toString(), "restored");
    // The load brings one full snapshot; the tick after it is short again and carries no ui key.
    rig.protocol.tick();
    EXPECT_TRUE(juce::JSON::parse(rig.window.sent[4])["ui"].isVoid());
}

TEST(PageProtocol, NothingGoesOutWhileThePageIsNotShowing)
{
    Rig rig;
    rig.window.showing = false;
    // The page reports ready while hidden. Nothing is sent, but the report is remembered: once the
    // window shows, a tick alone is enough to bring a snapshot.
    rig.send(R"({"t":"ready"})");
    rig.processor.peak.store(0.5f);
    rig.protocol.tick();
    EXPECT_TRUE(rig.window.sent.isEmpty());
    EXPECT_FLOAT_EQ(rig.processor.peak.load(), 0.5f) << "a hidden page does not consume the peak";
    rig.window.showing = true;
    rig.protocol.tick();
    EXPECT_EQ(rig.window.sent.size(), 1);
}
