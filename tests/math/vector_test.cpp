/*
 * Checks the vector arithmetic, normalize and triangleNormal against hand-computed results,
 * including degenerate inputs that must stay unchanged or come out as zero.
 */
#include "math/vector.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(Vector, BasicOperations) {
    const Vector a(1, 2, 3), b(4, 5, 6);
    expectVector(a + b, 5, 7, 9);
    expectVector(b - a, 3, 3, 3);
    expectVector(a * 2, 2, 4, 6);
    expectVector(2 * a, 2, 4, 6);
    // 1·4 + 2·5 + 3·6 = 32.
    EXPECT_EQ(a.dot(b), 32);
    expectVector(Vector(1, 0, 0).cross(Vector(0, 1, 0)), 0, 0, 1);
    // Parallel vectors give a zero cross product.
    expectVector(Vector(1, 2, 3).cross(Vector(2, 4, 6)), 0, 0, 0);
    EXPECT_EQ(Vector(0, 3, 4).length(), 5);
    expectVector(Vector(), 0, 0, 0);
}

TEST(Vector, NormalizeDividesOnlyByANonZeroNumber) {
    Vector v(0, 3, 4);
    v.normalize();
    expectVector(v, 0, 0.6, 0.8);

    Vector zero;
    zero.normalize();
    expectVector(zero, 0, 0, 0);

    // A NaN length fails the non-zero test, so no component is divided: y and z stay 1 and 2.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Vector withNaN(nan, 1, 2);
    withNaN.normalize();
    EXPECT_TRUE(std::isnan(withNaN.x));
    EXPECT_EQ(withNaN.y, 1);
    EXPECT_EQ(withNaN.z, 2);
}

TEST(Vector, TriangleNormalFollowsCornerOrder) {
    struct Case {
        Vector a, b, c;
        Vector expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},  // collinear
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},  // coincident
    };
    for (const Case& c : cases) {
        // Preset to 9s so that a degenerate case must actually write zeros rather than leave out
        // untouched.
        Vector out(9, 9, 9);
        triangleNormal(c.a, c.b, c.c, out);
        expectVector(out, c.expected.x, c.expected.y, c.expected.z);
    }
}

}  // namespace
