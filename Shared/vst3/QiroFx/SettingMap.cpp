/*
 * Builds each copy rule as a stored function that carries its target index, and runs the rules
 * over the defaults, so a setting without a rule keeps its default.
 */
#include "SettingMap.h"

#include <algorithm>

namespace qiro
{

SettingMap& SettingMap::add(int source, int target)
{
    if (target >= 0)
        rules.push_back({ source, [target](float hostValue, float* settings) { settings[target] = hostValue; } });
    return *this;
}

void SettingMap::apply(const float* params, float* out) const
{
    if (out == nullptr)
        return;
    std::copy(defaults.begin(), defaults.end(), out);
    if (params == nullptr)
        return;
    for (const auto& rule : rules)
        if (rule.source >= 0 && rule.put)
            rule.put(params[rule.source], out);
}

} // namespace qiro
