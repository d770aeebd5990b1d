#pragma once

#include <cstdlib>
#include <ctime>

namespace soak
{

// How long each soak runs, in seconds of CPU: QIRO_SOAK_SECONDS when set, five minutes with
// QIRO_LONG=1, otherwise a share of the suite's minute.
inline double budgetSeconds()
{
    if (const char* s = std::getenv("QIRO_SOAK_SECONDS"))
        return std::atof(s);
    if (const char* l = std::getenv("QIRO_LONG"); l != nullptr && l[0] == '1')
        return 300.0;
    return 20.0;
}

// CPU time spent by this process so far.
inline double cpuSeconds()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

class Budget
{
public:
    Budget() : end(cpuSeconds() + budgetSeconds()) {}
    bool left() const { return cpuSeconds() < end; }

private:
    double end;
};

} // namespace soak
