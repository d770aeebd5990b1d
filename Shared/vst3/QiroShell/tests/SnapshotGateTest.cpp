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

// The editor's pace: quick while snapshots change or something was stirred, resting a settled
// second after, and still one repeat every two resting ticks even when a tick comes a little early.
TEST(SnapshotGate, TheTickRestsOnceSettledAndResumesAtAChange)
{
    using G = qiro::SnapshotGate;
    struct Step
    {
        double at;
        const char* json; // nullptr: a stir instead of a snapshot
        int period;
        const char* why;
    };
    const double S = G::SETTLE_MS;
    const Step steps[] = {
        { 0.0, R"({"p":1})", G::TICK_MS, "the first snapshot" },
        { S - 1.0, R"({"p":1})", G::TICK_MS, "repeats alone within the settling time" },
        { S, R"({"p":1})", G::REST_TICK_MS, "settled" },
        { S + 250.0, R"({"p":2})", G::TICK_MS, "a change" },
        { 2 * S + 250.0, R"({"p":2})", G::REST_TICK_MS, "settled again" },
        { 2 * S + 500.0, nullptr, G::TICK_MS, "a parameter moved on the message thread" },
        { 3 * S + 499.0, R"({"p":2})", G::TICK_MS, "still within a settling time of the stir" },
        { 3 * S + 500.0, R"({"p":2})", G::REST_TICK_MS, "and resting after it" },
    };
    G gate;
    for (const auto& s : steps)
    {
        if (s.json != nullptr)
            gate.pass(s.json, s.at);
        else
            gate.stir(s.at);
        EXPECT_EQ(gate.period(s.at), s.period) << s.why;
    }

    static_assert(2 * G::REST_TICK_MS - 2 >= G::REPEAT_MS && G::REST_TICK_MS < G::REPEAT_MS,
                  "two resting ticks, one of them up to 2 ms early, make one repeat; one does not");
    static_assert(2 * G::REST_TICK_MS <= 500, "a resting page still hears from the plug-in twice a second");
}
