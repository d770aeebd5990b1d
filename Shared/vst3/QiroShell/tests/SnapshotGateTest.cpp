#include "Shared/vst3/QiroShell/SnapshotGate.h"

#include <gtest/gtest.h>

// One open window's run of snapshots, tick by tick: repeats wait, changes do not.
TEST(SnapshotGate, RepeatsGoOutAFewTimesASecondAndChangesAtOnce)
{
    struct Tick
    {
        double at;
        const char* json;
        bool goesOut;
        const char* why;
    };
    const double R = qiro::SnapshotGate::REPEAT_MS;
    const Tick ticks[] = {
        { 0.0, R"({"p":1})", true, "the first snapshot" },
        { 33.0, R"({"p":1})", false, "a repeat soon after" },
        { R - 1.0, R"({"p":1})", false, "a repeat just before its time" },
        { R, R"({"p":1})", true, "a repeat once its time has come" },
        { R + 33.0, R"({"p":2})", true, "a change at once" },
        { R + 66.0, R"({"p":1})", true, "a change back at once" },
        { R + 99.0, R"({"p":1})", false, "its repeat waits from the change on" },
        { 2 * R + 66.0, R"({"p":1})", true, "and goes out a full wait after it" },
        { 2 * R + 67.0, R"({"p":1,"ui":""})", true, "a full snapshot is never a repeat of a short one" },
    };
    qiro::SnapshotGate gate;
    for (const auto& t : ticks)
        EXPECT_EQ(gate.pass(t.json, t.at), t.goesOut) << t.why;
}
