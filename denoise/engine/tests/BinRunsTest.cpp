#include "denoise/engine/BinRuns.h"

#include <gtest/gtest.h>

#include <vector>

namespace denoise
{
namespace
{

struct RunCase
{
    const char* name;
    std::vector<int> widths;
    int first, last, lo, hi;
    std::vector<BinRun> runs;
};

TEST(BinRuns, CutWhereTheWidthChangesOrANeighbourhoodMeetsAnEnd)
{
    // clang-format off
    const RunCase cases[] = {
        // Edge bins of different widths form one run; interior bins split by width.
        { "both ends", { 0, 2, 2, 2, 3, 3, 3, 3, 3, 2 }, 1, 9, 1, 9,
          { { 1, 2, -1, true }, { 3, 3, 2, false }, { 4, 6, 3, false }, { 7, 9, -1, true } } },
        // Zero widths are never edges: they keep their own power.
        { "zero widths", { 0, 0, 1, 1, 0 }, 0, 4, 0, 4,
          { { 0, 1, 0, false }, { 2, 3, 1, false }, { 4, 4, 0, false } } },
        { "one bin", { 5 }, 0, 0, 0, 0, { { 0, 0, -1, true } } },
        // A wide bin between narrow ones is an edge inside the spectrum's interior bins.
        { "wide middle", { 1, 1, 4, 1, 1 }, 1, 3, 0, 4,
          { { 1, 1, 1, false }, { 2, 2, -1, true }, { 3, 3, 1, false } } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<BinRun> out(static_cast<size_t>(c.last - c.first + 1));
        const int n = cutBinRuns(c.widths.data(), c.first, c.last, c.lo, c.hi, out.data());
        ASSERT_EQ(n, static_cast<int>(c.runs.size()));
        for (int i = 0; i < n; ++i)
        {
            const auto& got = out[static_cast<size_t>(i)];
            const auto& want = c.runs[static_cast<size_t>(i)];
            EXPECT_EQ(got.first, want.first) << i;
            EXPECT_EQ(got.last, want.last) << i;
            EXPECT_EQ(got.edge, want.edge) << i;
            if (!want.edge)
            {
                EXPECT_EQ(got.w, want.w) << i;
            }
        }
        // runFrom finds the run holding a bin, and the end past the last.
        for (int k = c.first; k <= c.last; ++k)
        {
            const BinRun* r = runFrom(out.data(), n, k);
            ASSERT_NE(r, out.data() + n);
            EXPECT_TRUE(r->first <= k && k <= r->last) << k;
        }
        EXPECT_EQ(runFrom(out.data(), n, c.last + 1), out.data() + n);
    }
}

} // namespace
} // namespace denoise
