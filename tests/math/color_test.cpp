/*
 * Tests Color's clamping rules. The constructor and assignment clamp each colour channel to at
 * most 1 and alpha to at most 1, but leave negative channels and NaN as they are; the copy
 * constructor keeps raw values. Scaling and blending clamp the same way, while premultiply does
 * not. Equality compares all four components, alpha included.
 */
#include "math/color.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(Color, ConstructorAndAssignmentClampCopyDoesNot) {
    // 2.0 is cut to 1 and alpha 3.0 to 1, while -1.0 passes: only the upper bound is applied.
    expectColor(Color(2.0, 0.5, -1.0, 3.0), 1.0, 0.5, -1.0, 1.0);

    Color raw;
    raw.r = 2.0;
    raw.alpha = 5.0;
    const Color copy(raw);
    expectColor(copy, 2.0, 0.0, 0.0, 5.0);
    Color assigned;
    assigned = raw;
    // Assignment clamps where the copy above did not: 2.0 becomes 1 and alpha 5.0 becomes 1.
    expectColor(assigned, 1.0, 0.0, 0.0, 1.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    Color withNaN(nan, 1.0, 1.5, 0.5);
    EXPECT_TRUE(std::isnan(withNaN.r));
    // NaN passes through clamping unchanged, while 1.5 in the same constructor becomes 1.
    EXPECT_EQ(withNaN.b, 1.0);

    const Color fresh;
    EXPECT_EQ(fresh.alpha, 1.0);
}

TEST(Color, Operations) {
    struct Case {
        const char* name;
        Color result;
        double r, g, b, a;
    };
    // The blend numbers fit each colour weighted by its own alpha and summed, with alpha a1 +
    // a2·(1 − a1): for the halves, r = 1·0.5 + 0 = 0.5 and alpha = 0.5 + 0.5·0.5 = 0.75.
    const Case cases[] = {
        {"scale", Color(0.8, 0.6, 0.4, 0.5) * 2, 1.0, 1.0, 0.8, 0.5},
        {"scale, scalar first", 2 * Color(0.8, 0.6, 0.4, 0.5), 1.0, 1.0, 0.8, 0.5},
        {"scaleAlpha", Color(0.8, 0.6, 0.4, 0.5).scaleAlpha(4), 0.8, 0.6, 0.4, 1.0},
        {"blend halves", Color(1, 0, 0, 0.5).blend(Color(0, 0, 1, 0.5)), 0.5, 0, 0.5, 0.75},
        {"blend clamps", Color(1, 1, 1, 1).blend(Color(1, 1, 1, 1)), 1, 1, 1, 1},
        {"blend with weight 0", Color(0.5, 0.4, 0.2, 0.5).blend(Color(1, 1, 1, 0)), 0.25, 0.2, 0.1, 0.5},
        {"negative scale passes", Color(0.5, 0.5, 0.5, 1) * -1, -0.5, -0.5, -0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColor(c.result, c.r, c.g, c.b, c.a);
    }
}

TEST(Color, PremultiplyFoldsAlphaWithoutClamping) {
    Color c(0.8, 0.6, 0.4, 0.5);
    c.premultiply();
    // 0.8·0.5 = 0.4 and so on, and alpha becomes 1.
    expectColor(c, 0.4, 0.3, 0.2, 1.0);

    Color negative(-2.0, 0.5, 0.5, -1.0);
    negative.premultiply();
    // -2.0 · -1.0 = 2.0 stays above 1, so premultiply does not clamp.
    expectColor(negative, 2.0, -0.5, -0.5, 1.0);
}

TEST(Color, EqualityIncludesAlpha) {
    EXPECT_TRUE(Color(0.1, 0.2, 0.3, 1) == Color(0.1, 0.2, 0.3, 1));
    EXPECT_FALSE(Color(0.1, 0.2, 0.3, 1) == Color(0.1, 0.2, 0.3, 0.9));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN never compares equal, so a Color holding one is not equal even to an identical Color.
    EXPECT_FALSE(Color(nan, 0, 0, 1) == Color(nan, 0, 0, 1));
}

}  // namespace
