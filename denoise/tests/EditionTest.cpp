/*
 * Compares the two editions, Varn and full, with tables written out here: identity, host
 * parameters, texts, engine values, page list and saved state. An edition goes through describe()
 * into a descriptor, from which a ShellProcessor is built, and through settingMap() into the rules
 * that turn host values into engine settings. The page list comes from disk, so the build must
 * have written it before that test runs. Processors are made anew in each test or case, so no
 * parameter value carries over.
 */
#include "denoise/Edition.h"
#include "denoise/Plugin.h"
#include "Shared/vst3/QiroShell/ShellProcessor.h"

#include <gtest/gtest.h>

using qiro::ParamKind;

namespace
{
using denoise::Edition;

juce::String textAt(juce::AudioProcessorParameter& p, float plain)
{
    // getText() wants the 0..1 position, so the plain value goes through the parameter's own range
    // first. The reference cast throws on a parameter without a range.
    auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(p);
    return p.getText(ranged.convertTo0to1(plain), 0);
}

float plainOf(qiro::ShellProcessor& p, const juce::String& id)
{
    // The raw value is in plain units, not 0..1. The id must exist: the tree returns null for an
    // unknown one and this reads through it.
    return p.parameterTree.getRawParameterValue(id)->load();
}

void setPlain(qiro::ShellProcessor& p, const juce::String& id, float plain)
{
    // Goes the way a host does, with a 0..1 position, so a value on a curved range can come back
    // with a small rounding error.
    auto* param = p.parameterTree.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(plain));
}

// apply() gets bare pointers, so out is sized from the defaults beforehand, and host must hold a
// value for each host parameter of the edition, in host order.
std::vector<float> engineValues(const Edition& e, const std::vector<float>& host)
{
    const auto map = denoise::settingMap(e);
    std::vector<float> out(map.defaults.size());
    map.apply(host.data(), out.data());
    return out;
}

std::vector<float> hostDefaults(const Edition& e)
{
    std::vector<float> host;
    for (const auto& spec : denoise::describe(e).params)
        host.push_back(spec.def);
    return host;
}

// The page's parameter list the build wrote for an edition, read back as the JSON it is.
juce::var pageList(const Edition& e)
{
    const auto file = juce::File(QIRO_EDITION_DIR).getChildFile(e.id).getChildFile("denoise-edition.js");
    const auto text = file.loadFileAsString();
    // The file is a script that assigns the list, so the JSON lies between the first equals sign
    // and the last semicolon. A missing file reads as empty text, has neither sign and gives a
    // void var, which fails the caller's isObject() check.
    const auto from = text.indexOf("=");
    const auto to = text.lastIndexOf(";");
    if (from < 0 || to <= from)
        return {};
    return juce::JSON::parse(text.substring(from + 1, to));
}

struct HostRow
{
    const char* id;
    const char* name;
    ParamKind kind;
    float min, max, def;
    const char* label;
};
} // namespace

TEST(Editions, FoundByIdWithTheirIdentity)
{
    struct Row
    {
        const char* id;
        const char* name;
        int width, height;
        const char* stateType;
    };
    const Row rows[] = { { "varn", "Ambrel Denoise Varn", 900, 560, "QIROPLUGIN" },
                         { "full", "Ambrel Denoise", 900, 680, "AMBRELDENOISE" } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        const auto* e = denoise::findEdition(r.id);
        ASSERT_NE(e, nullptr);
        const auto d = denoise::describe(*e);
        EXPECT_EQ(d.name, juce::String(r.name));
        EXPECT_EQ(d.designWidth, r.width);
        EXPECT_EQ(d.designHeight, r.height);
        EXPECT_EQ(d.stateType, juce::String(r.stateType));
        EXPECT_EQ(d.bypassId, juce::String("bypass"));
        EXPECT_TRUE(d.engineBypass);

        qiro::ShellProcessor processor(d);
        EXPECT_EQ(processor.getName(), juce::String(r.name));
        EXPECT_EQ(processor.parameterTree.state.getType().toString(), juce::String(r.stateType));
    }
    // Addresses are compared: the lookup hands out the edition object itself, not a copy.
    EXPECT_EQ(denoise::findEdition("varn"), &denoise::varnEdition());
    EXPECT_EQ(denoise::findEdition("full"), &denoise::fullEdition());
    // Ids match whole and by case: neither a shortened id nor one with a space after it finds an
    // edition.
    for (const char* unknown : { "", "Varn", "ful", "full " })
        EXPECT_EQ(denoise::findEdition(unknown), nullptr) << unknown;
}

// What the host sees of each edition: ids, names, kinds, ranges, defaults and labels.
TEST(Editions, HostParametersInHostOrder)
{
    const std::vector<HostRow> varn = {
        { "reduction", "Reduction", ParamKind::Float, 0, 40, 12, "dB" },
        { "threshold", "Sensitivity", ParamKind::Float, -12, 18, 4, "dB" },
        { "bypass", "Bypass", ParamKind::Bool, 0, 1, 0, "" },
    };
    const std::vector<HostRow> full = {
        { "reduction", "Reduction", ParamKind::Float, 0, 40, 12, "dB" },
        { "threshold", "Sensitivity", ParamKind::Float, -12, 18, 0, "dB" },
        { "smoothing", "Smoothing", ParamKind::Float, 0, 100, 50, "%" },
        { "release", "Release", ParamKind::Float, 0, 500, 120, "ms" },
        { "tilt", "Tilt", ParamKind::Float, -100, 100, 0, "%" },
        { "mix", "Mix", ParamKind::Float, 0, 100, 100, "%" },
        { "out", "Output", ParamKind::Float, -24, 24, 0, "dB" },
        { "mode", "Noise", ParamKind::Choice, 0, 1, 0, "" },
        { "quality", "Quality", ParamKind::Choice, 0, 2, 1, "" },
        { "bypass", "Bypass", ParamKind::Bool, 0, 1, 0, "" },
    };
    const std::pair<const Edition*, const std::vector<HostRow>*> cases[] = { { &denoise::varnEdition(), &varn },
                                                                             { &denoise::fullEdition(), &full } };
    for (const auto& [edition, rows] : cases)
    {
        SCOPED_TRACE(edition->id);
        qiro::ShellProcessor processor(denoise::describe(*edition));
        const auto& params = processor.getParameters();
        ASSERT_EQ((size_t) params.size(), rows->size());
        for (size_t i = 0; i < rows->size(); ++i)
        {
            const auto& r = (*rows)[i];
            SCOPED_TRACE(r.id);
            auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[(int) i]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->paramID, juce::String(r.id));
            EXPECT_EQ(p->getName(100), juce::String(r.name));
            EXPECT_EQ(p->getNormalisableRange().start, r.min);
            EXPECT_EQ(p->getNormalisableRange().end, r.max);
            // The range ends are compared exactly, but the default is kept as a 0..1 position and
            // converted back, so it gets a float tolerance. Release shows why: 120 of 500 is kept
            // as about 0.4899.
            EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), r.def);
            EXPECT_FLOAT_EQ(plainOf(processor, r.id), r.def);
            if (r.kind == ParamKind::Float)
            {
                EXPECT_EQ(p->getLabel(), juce::String(r.label));
            }
            EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(p) != nullptr, r.kind == ParamKind::Choice);
            EXPECT_EQ(dynamic_cast<juce::AudioParameterBool*>(p) != nullptr, r.kind == ParamKind::Bool);
        }
        // Both tables end in bypass, so the host's bypass parameter must be the last one.
        EXPECT_EQ(processor.getBypassParameter(), params.getLast());
    }
}

// Numbers show three significant digits, so decimals give way as the value grows: 5 reads 5.00, 50
// reads 50.0 and 120 reads 120. Choices show the name at their index.
TEST(Editions, FullEditionTextForms)
{
    qiro::ShellProcessor processor(denoise::describe(denoise::fullEdition()));
    auto& tree = processor.parameterTree;
    struct Row
    {
        const char* id;
        float plain;
        const char* text;
    };
    // clang-format off
    const Row rows[] = {
        { "smoothing", 50.0f, "50.0" }, { "smoothing", 0.0f, "0.00" }, { "release", 120.0f, "120" },
        { "release", 500.0f, "500" },   { "tilt", -100.0f, "-100" },   { "tilt", 5.0f, "5.00" },
        { "mix", 100.0f, "100" },       { "out", -24.0f, "-24.0" },    { "out", 24.0f, "24.0" },
        { "mode", 0.0f, "Learned" },    { "mode", 1.0f, "Adaptive" },  { "quality", 0.0f, "Fast" },
        { "quality", 1.0f, "Balanced" }, { "quality", 2.0f, "Fine" },
    };
    // clang-format on
    for (const auto& r : rows)
        EXPECT_EQ(textAt(*tree.getParameter(r.id), r.plain), juce::String(r.text)) << r.id << " " << r.plain;

    // Release is the one time: typed seconds become milliseconds, and its knob turns by the square.
    auto* release = tree.getParameter("release");
    // 0.25 s times 1000 is 250 ms; the knob at half gives 0.5 * 0.5 * 500 = 125 ms.
    EXPECT_NEAR(release->convertFrom0to1(release->getValueForText("0.25 s")), 250.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ(release->convertFrom0to1(0.5f), 125.0f);
    auto* quality = tree.getParameter("quality");
    EXPECT_FLOAT_EQ(quality->convertFrom0to1(quality->getValueForText("Fine")), 2.0f);
}

// The engine values each edition runs with: its held values, and every host parameter reaching
// its own setting.
TEST(Editions, SettingMapHoldsWhatTheHostDoesNotSee)
{
    // The host values 12, 4 and 0 land in the first, second and last slots; the seven between are
    // the edition's held values, such as 50 for smoothing.
    EXPECT_EQ(engineValues(denoise::varnEdition(), hostDefaults(denoise::varnEdition())),
              (std::vector<float> { 12, 4, 50, 120, 0, 100, 0, 1, 1, 0 }));
    EXPECT_EQ(engineValues(denoise::varnEdition(), { 40, -12, 1 }),
              (std::vector<float> { 40, -12, 50, 120, 0, 100, 0, 1, 1, 1 }));
    // The full edition shows all ten settings, so its host defaults must equal its own value
    // table.
    EXPECT_EQ(engineValues(denoise::fullEdition(), hostDefaults(denoise::fullEdition())),
              std::vector<float>(denoise::fullEdition().values.begin(), denoise::fullEdition().values.end()));
    // Each number differs from its default, so a setting that kept its default would show. With
    // nothing held, the map gives back what went in.
    const std::vector<float> turned { 30, -6, 80, 400, -50, 70, -3, 1, 2, 1 };
    EXPECT_EQ(engineValues(denoise::fullEdition(), turned), turned);

    // The Varn edition's held values are the engine's defaults but for mode and quality.
    auto expected = denoise::defaultValues();
    expected[denoise::MODE] = 1.0f;
    expected[denoise::QUALITY] = 1.0f;
    EXPECT_EQ(denoise::varnEdition().values, expected);
    // editionMap() without an argument stands for the Varn edition.
    EXPECT_EQ(denoise::settingMap(denoise::varnEdition()).defaults, denoise::editionMap().defaults);
}

// The page's list is written by the build from the edition's table; it must say what the
// descriptor says.
TEST(Editions, PageListEqualsTheDescriptor)
{
    for (const auto* edition : denoise::editions())
    {
        SCOPED_TRACE(edition->id);
        const auto list = pageList(*edition);
        ASSERT_TRUE(list.isObject());
        EXPECT_EQ(list["id"].toString(), edition->id);
        EXPECT_EQ(list["name"].toString(), edition->name);

        const auto d = denoise::describe(*edition);
        const auto* params = list["params"].getArray();
        ASSERT_NE(params, nullptr);
        ASSERT_EQ((size_t) params->size(), d.params.size());
        for (size_t i = 0; i < d.params.size(); ++i)
        {
            const auto& spec = d.params[i];
            const auto& p = params->getReference((int) i);
            SCOPED_TRACE(spec.id);
            EXPECT_EQ(p["id"].toString(), spec.id);
            EXPECT_EQ(p["label"].toString(), spec.name);
            // JSON numbers are read as double and narrowed to float, so that they can be compared
            // exactly with the descriptor's floats.
            EXPECT_EQ((float) (double) p["min"], spec.min);
            EXPECT_EQ((float) (double) p["max"], spec.max);
            EXPECT_EQ((float) (double) p["def"], spec.def);
            EXPECT_EQ(p["unit"].toString(), spec.unit);
            juce::StringArray choices;
            if (const auto* names = p["choices"].getArray())
                for (const auto& name : *names)
                    choices.add(name.toString());
            EXPECT_EQ(choices, spec.choices);
            // A missing toggle reads as false, so it need only be written for switches.
            EXPECT_EQ((bool) p["toggle"], spec.kind == ParamKind::Bool);
        }

        // Each setting is either shown, and then absent from held, or hidden, and then listed
        // there with the edition's value.
        auto* held = list["held"].getDynamicObject();
        ASSERT_NE(held, nullptr);
        int heldCount = 0;
        for (int s = 0; s < denoise::NUM_SETTINGS; ++s)
        {
            const juce::Identifier id(denoise::SETTINGS[(size_t) s].id);
            if (edition->shows(s))
            {
                EXPECT_FALSE(held->hasProperty(id)) << id.toString();
                continue;
            }
            ++heldCount;
            ASSERT_TRUE(held->hasProperty(id)) << id.toString();
            EXPECT_EQ((float) (double) held->getProperty(id), edition->values[(size_t) s]) << id.toString();
        }
        // Catches names in held that are no setting. Varn shows three of the ten settings, so
        // seven are expected; the full edition expects none.
        EXPECT_EQ(held->getProperties().size(), heldCount);
    }
}

// Each edition's state names its product on its root; another product's state is refused whole,
// as any foreign state is.
TEST(Editions, AStateOfTheOtherEditionChangesNothing)
{
    const auto& varn = denoise::varnEdition();
    const auto& full = denoise::fullEdition();
    const std::pair<const Edition*, const Edition*> cases[] = { { &varn, &full }, { &full, &varn } };
    for (const auto& [from, into] : cases)
    {
        SCOPED_TRACE(from->id + " into " + into->id);
        qiro::ShellProcessor source(denoise::describe(*from));
        // Off the default of 12 dB that both editions share, so a state let in by mistake would
        // show on the target.
        setPlain(source, "reduction", 30.0f);
        source.setUiText("page");
        juce::MemoryBlock block;
        source.getStateInformation(block);

        qiro::ShellProcessor target(denoise::describe(*into));
        target.setUiText("kept");
        target.setStateInformation(block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ(plainOf(target, "reduction"), 12.0f);
        EXPECT_EQ(target.getUiText(), juce::String("kept"));
        // The serial moves when a state is taken in, so a refused one leaves it at 0.
        EXPECT_EQ(target.stateSerial.load(), 0);
    }
}

TEST(Editions, FullEditionStateRoundTrip)
{
    const auto describeFull = [] { return denoise::describe(denoise::fullEdition()); };
    qiro::ShellProcessor a(describeFull()), b(describeFull());
    // clang-format off
    const std::pair<const char*, float> values[] = { { "reduction", 30 }, { "threshold", -6 }, { "smoothing", 80 },
                                                     { "release", 400 },  { "tilt", -50 },     { "mix", 70 },
                                                     { "out", -3 },       { "mode", 1 },       { "quality", 2 },
                                                     { "bypass", 1 } };
    // clang-format on
    for (const auto& [id, v] : values)
        setPlain(a, id, v);
    juce::MemoryBlock block;
    a.getStateInformation(block);
    b.setStateInformation(block.getData(), (int) block.getSize());
    // A tolerance is needed: setPlain() already sent each value through 0..1, and release through
    // a square root.
    for (const auto& [id, v] : values)
        EXPECT_NEAR(plainOf(b, id), v, 1.0e-3f) << id;

    // Unpacks the host's binary block to look at the root tag, by which a load tells this
    // edition's state from the other's.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("AMBRELDENOISE"));
}
