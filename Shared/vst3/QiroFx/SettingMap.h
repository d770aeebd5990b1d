#pragma once

#include <functional>
#include <vector>

namespace qiro
{

// Turns the few host parameter values into an engine's full list of settings values:
// defaults first, then each rule in order (later rules win).
struct SettingMap
{
    struct Rule
    {
        int source = 0; // index into the host parameter values
        std::function<void(float hostValue, float* settings)> put;
    };

    std::vector<float> defaults;
    std::vector<Rule> rules;

    // Appends a rule that copies host value `source` unchanged into settings value `target`,
    // which must lie below defaults.size(); a negative target adds nothing.
    SettingMap& add(int source, int target);

    // out holds defaults.size() values. Rules with a negative source are skipped; with no
    // params, out gets the defaults only.
    void apply(const float* params, float* out) const;
};

} // namespace qiro
