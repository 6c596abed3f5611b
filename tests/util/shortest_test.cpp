// The shortest decimals, written as std::to_chars writes them (which the
// browser's C++ library lacks): compared on seeded random doubles and
// floats, every power of two and numbers of few decimals.
#include "util/shortest.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// std::to_chars writes negative zero as "-0". That text is mapped to "0" because
// shortestDecimal(-0.0) gives "0".
template <typename T>
std::string library(T value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    const std::string s(text, end);
    return s == "-0" ? "0" : s;
}

TEST(Shortest, WritesWhatToCharsWrites) {
    EXPECT_EQ(shortestDecimal(0.1), "0.1");
    EXPECT_EQ(shortestDecimal(-0.0), "0");
    EXPECT_EQ(shortestDecimal(1e-7f), "1e-07");
    EXPECT_EQ(shortestDecimal(397605984.0f), "397605984");
    EXPECT_EQ(shortestDecimal(0.9999999999999999), "0.9999999999999999");
    // A fixed seed makes every failing case repeat.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> near(-1000, 1000);
    for (int i = 0; i < 50000; ++i) {
        // One 64-bit draw is read as a double of any bit pattern, and its low 32 bits as a float.
        // NaNs are skipped.
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        const uint32_t low = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &low, sizeof f);
        const double n = near(random);
        // Rounding to thousandths gives few-decimal numbers; for example, 123.4567 becomes
        // 123.457.
        for (const double v : {d, n, std::round(n * 1000) / 1000}) {
            if (!std::isnan(v)) {
                ASSERT_EQ(shortestDecimal(v), library(v)) << i;
            }
        }
        if (!std::isnan(f)) {
            ASSERT_EQ(shortestDecimal(f), library(f)) << i;
        }
    }
    // Every power of two from the smallest subnormal 2⁻¹⁰⁷⁴ up to 2¹⁰²³, then the float range from
    // 2⁻¹⁴⁹ up to 2¹²⁷.
    for (int e = -1074; e < 1024; ++e) ASSERT_EQ(shortestDecimal(std::ldexp(1.0, e)), library(std::ldexp(1.0, e)));
    for (int e = -149; e < 128; ++e) ASSERT_EQ(shortestDecimal(std::ldexp(1.0f, e)), library(std::ldexp(1.0f, e)));
}

}  // namespace
