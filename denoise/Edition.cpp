/*
 * Turns edition tables into the objects a host needs. The macros expand each included table into
 * assignments on a local Edition, with setting names resolved to engine positions at compile time.
 * The two results live as function-local statics, built on first use, and the lookups hand out
 * pointers to them. From an edition, settingMap() derives the host-to-engine routing,
 * createEngine() wraps the denoiser with it, and describe() packs specs, presets and an engine
 * factory.
 */
#include "Edition.h"

#include "FullPresets.h"
#include "Plugin.h"
#include "Shared/vst3/QiroFx/VarnEngine.h"
#include "denoise/engine/DenoiseEngine.h"

namespace denoise
{

namespace
{
// Constexpr so that static_assert can run it; the texts match only if both stop at their
// terminator, so a mere prefix does not.
constexpr bool sameText(const char* a, const char* b)
{
    for (; *a != 0 && *a == *b; ++a, ++b)
    {}
    return *a == *b;
}

constexpr int settingNamed(const char* id)
{
    for (int i = 0; i < NUM_SETTINGS; ++i)
        if (sameText(SETTINGS[(size_t) i].id, id))
            return i;
    return -1;
}

// The table files are lines of these three entries; a setting the engine does not have stops the
// build.
#define EDITION(editionId, productName, width, height, rootTag) \
    e.id = editionId;                                           \
    e.name = juce::CharPointer_UTF8(productName);               \
    e.designWidth = width;                                      \
    e.designHeight = height;                                    \
    e.stateType = rootTag;
// Each use appends, so the order of the table's lines becomes the host order. The setting must be
// a string literal, because it is joined to the assert's message.
#define SHOW(setting, hostName)                                             \
    static_assert(settingNamed(setting) >= 0, "no such setting: " setting); \
    e.params.push_back({ settingNamed(setting), juce::CharPointer_UTF8(hostName) });
#define VALUE(setting, value)                                               \
    static_assert(settingNamed(setting) >= 0, "no such setting: " setting); \
    e.values[(size_t) settingNamed(setting)] = (float) (value);

Edition makeVarn()
{
    Edition e;
#include "editions/varn.edition"
    return e;
}

Edition makeFull()
{
    Edition e;
#include "editions/full.edition"
    e.presets = factoryPresets();
    return e;
}

#undef EDITION
#undef SHOW
#undef VALUE
} // namespace

bool Edition::shows(int setting) const
{
    for (const auto& p : params)
        if (p.setting == setting)
            return true;
    return false;
}

const Edition& varnEdition()
{
    static const Edition e = makeVarn();
    return e;
}

const Edition& fullEdition()
{
    static const Edition e = makeFull();
    return e;
}

std::vector<const Edition*> editions()
{
    return { &varnEdition(), &fullEdition() };
}

const Edition* findEdition(std::string_view id)
{
    // The vector is a temporary, but its pointers refer to the statics, so the result stays valid.
    for (const auto* e : editions())
        if (std::string_view(e->id.toRawUTF8()) == id)
            return e;
    return nullptr;
}

qiro::SettingMap settingMap(const Edition& edition)
{
    qiro::SettingMap map;
    map.defaults.assign(edition.values.begin(), edition.values.end());
    for (size_t i = 0; i < edition.params.size(); ++i)
        map.add((int) i, edition.params[i].setting);
    return map;
}

std::unique_ptr<qiro::Engine> createEngine(const Edition& edition)
{
    return std::make_unique<qiro::VarnEngine>(settingMap(edition), std::make_unique<denoise::Engine>());
}

qiro::PluginDescriptor describe(const Edition& edition)
{
    const auto settings = engineSettings();

    qiro::PluginDescriptor d;
    d.name = edition.name;
    d.stateType = edition.stateType;
    d.designWidth = edition.designWidth;
    d.designHeight = edition.designHeight;
    for (const auto& p : edition.params)
    {
        auto spec = settings[(size_t) p.setting];
        spec.name = p.name;
        spec.def = edition.values[(size_t) p.setting];
        d.params.push_back(spec);
    }
    d.bypassId = "bypass";
    d.engineBypass = true;
    d.presets = edition.presets;
    // Captures a copy of the edition, so the factory does not depend on the caller's reference
    // staying alive.
    d.createEngine = [edition] { return createEngine(edition); };
    return d;
}

} // namespace denoise
