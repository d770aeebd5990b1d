/*
 * Holds the preset table as constants and converts it, on request, from values by position to
 * pairs of setting id and value.
 */
#include "FullPresets.h"

namespace denoise
{

const std::array<FullPreset, 5>& fullPresets()
{
    // clang-format off
    static constexpr std::array<FullPreset, 5> presets { {
        //                              reduction threshold smoothing release tilt  mix   out  mode quality bypass
        { "Default",                  { 12.0f,    0.0f,     50.0f,    120.0f, 0.0f, 100.0f, 0.0f, 0.0f, 1.0f, 0.0f } },
        { "Gentle (music)",           { 12.0f,    2.0f,     50.0f,    200.0f, 0.0f, 100.0f, 0.0f, 0.0f, 2.0f, 0.0f } },
        { "Speech in room tone",      { 24.0f,    4.0f,     50.0f,    40.0f,  0.0f, 100.0f, 0.0f, 0.0f, 2.0f, 0.0f } },
        { "Tape hiss",                { 24.0f,    2.0f,     50.0f,    120.0f, 0.0f, 100.0f, 0.0f, 0.0f, 2.0f, 0.0f } },
        { "Strong (dialogue rescue)", { 40.0f,    6.0f,     50.0f,    40.0f,  0.0f, 100.0f, 0.0f, 0.0f, 2.0f, 0.0f } },
    } };
    // clang-format on
    return presets;
}

std::vector<qiro::FactoryPreset> factoryPresets()
{
    std::vector<qiro::FactoryPreset> list;
    for (const auto& preset : fullPresets())
    {
        qiro::FactoryPreset p { preset.name, {} };
        // The pairing is purely by position, so the table's columns must follow the order of
        // SETTINGS: in "Gentle (music)", the 200 at index 3 goes out under the id of SETTINGS[3].
        // Reordering the settings means reordering every row.
        for (int i = 0; i < NUM_SETTINGS; ++i)
            p.values.emplace_back(SETTINGS[(size_t) i].id, preset.values[(size_t) i]);
        list.push_back(std::move(p));
    }
    return list;
}

} // namespace denoise
