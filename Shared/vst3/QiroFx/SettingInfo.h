#pragma once

#include <array>

namespace qiro
{

enum class ParamKind : int
{
    Float = 0,
    Choice = 1,
    Bool = 2
};
enum class ParamStyle : int
{
    Auto = 0,
    Plain = 1,
    Frequency = 2,
    Time = 3,
    Level = 4
};

// One engine setting as plain data, for the table an engine declares its settings in (its
// position there is its index in the settings values). The shell makes a host parameter of it
// (ParamSpec). A Choice's def is the default index and its names fill `choices` from the front.
struct SettingInfo
{
    static constexpr int MAX_CHOICES = 4;

    const char* id;
    const char* name;
    ParamKind kind;
    float min, max, def;
    const char* unit;
    ParamStyle style;
    std::array<const char*, MAX_CHOICES> choices;
};

} // namespace qiro
