#include "Shared/vst3/QiroFx/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace qiro
{
namespace
{

// Every text the predicate lets through is read here too, so a text it wrongly passes stops the
// sanitized build; the ones it refuses are never handed to the reader.
TEST(NumberText, RefusesExactlyTheExponentsTheReaderCannotAddUp)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        bool overflows;
        double read; // when it does not
    };
    const Case cases[] = {
        { "1e9999999999", true, 0.0 },
        { "1e1000000000", true, 0.0 },
        { "-8.5E+4444444444", true, 0.0 },
        { "2e-1234567890", true, 0.0 },
        { " \t1e9999999999", true, 0.0 },
        { ".5e9999999999", true, 0.0 },
        { "5.e9999999999", true, 0.0 },
        { "0e9999999999", true, 0.0 },
        { "1e00009999999999", true, 0.0 },
        { "1e9999999999x", true, 0.0 },
        { "1e999999999", false, inf },
        { "-1e999999999", false, -inf },
        { "1e-999999999", false, 0.0 },
        { "1e-000000000005", false, 1e-5 },
        { "1e+0000000000001", false, 10.0 },
        { "1.5e0000000000", false, 1.5 },
        { "1e", false, 1.0 },
        { "1e+-9999999999", false, 1.0 },
        { "1ee9999999999", false, 1.0 },
        { "1.2.3e9999999999", false, 1.2 },
        { "1 e9999999999", false, 1.0 },
        { "e9999999999", false, 0.0 },
        { ".e9999999999", false, 0.0 },
        { "-e9999999999", false, 0.0 },
        { "9999999999", false, 9999999999.0 },
        { "", false, 0.0 },
        { "abc", false, 0.0 },
    };
    for (const auto& c : cases)
    {
        const juce::String text(c.text);
        ASSERT_EQ(overflowsNumberReader(text), c.overflows) << c.text;
        if (!c.overflows)
        {
            EXPECT_EQ(text.getDoubleValue(), c.read) << c.text;
        }
    }
}

} // namespace
} // namespace qiro
