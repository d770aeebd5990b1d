#include "denoise/engine/WindowPower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace denoise
{
namespace
{

double inBinOrder(const std::vector<double>& p)
{
    double s = 0.0;
    for (const double v : p)
        s += v;
    return s;
}

// Powers whose sum in bin order differs from the sum in other orders, compared with levels right
// at that sum, one step either side of it and further off: above() answers as the sum in bin order
// does every time; so it does for zeros, infinities and values that are not numbers.
TEST(WindowPower, AnswersAsTheSumInBinOrder)
{
    std::mt19937 rng(6u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double inf = HUGE_VAL, nan = std::nan("");
    std::vector<std::vector<double>> cases;
    for (const int n : { 1, 7, 8, 9, 1025, 2049, 8193 })
    {
        std::vector<double> p(static_cast<size_t>(n));
        for (auto& v : p)
            v = std::pow(10.0, -12.0 * u(rng));
        cases.push_back(p);
    }
    cases.push_back(std::vector<double>(1025, 0.0));
    cases.push_back({ 1.0, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17 });
    cases.push_back({ 1.0, inf, 2.0 });
    cases.push_back({ 1.0, nan, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0 });
    cases.push_back({ inf, nan });
    for (const auto& p : cases)
    {
        const WindowPower power(p.data(), static_cast<int>(p.size()) - 1);
        const double sum = inBinOrder(p);
        EXPECT_TRUE(power.exact() == sum || (std::isnan(sum) && std::isnan(power.exact())));
        for (const double level : { sum, std::nextafter(sum, 0.0), std::nextafter(sum, HUGE_VAL), sum * (1.0 - 1e-12),
                                    sum * (1.0 + 1e-12), sum * 0.999, sum * 1.001, 0.0, -1.0, 1e-300, inf, nan })
            EXPECT_EQ(power.above(level), sum > level) << "n " << p.size() << " level " << level;
    }
}

} // namespace
} // namespace denoise
