/*
 * Checks the ray–object intersection tests against hand-worked figures. Each row of a case table
 * goes through intersectObject, and its distance and hit point are compared; surfaceAt then
 * derives the normal from the same Hit. Further tests check a triangle's area weights, that a
 * bounded SearchState accepts only strictly nearer hits, and that the skip flag rejects a sphere's
 * hit but not a triangle's.
 */
#include "trace/intersect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "scene_builder.h"
#include "test_support.h"

namespace {

// One row of the table; when hits is false, t, point and normal are never read.
struct IntersectCase {
    const char* name;
    SceneObject object;
    Vector origin;
    Vector direction;
    bool hits;
    double t;
    Vector point;
    Vector normal;
};

TEST(Intersect, RaysAgainstEachKind) {
    const double s5 = std::sqrt(5.0);
    // Unit sphere at the origin, so a ray from z −5 along +z first meets it at t 4.
    const SceneObject sphere = makeSphere({0, 0, 0}, 1);
    // The cylinder stands on its base at the origin and spans y 0 to 2, so a ray at y 2 grazes the
    // rim and one at y 2.001 misses.
    const SceneObject cylinder = makeCylinder({0, 0, 0}, 1, 2);
    // makeCone moves the centre up by h and negates the height, so the apex sits at y 2. The
    // radius at y 1 is then 0.5, and a ray from x −5 meets the side at t 4.5 with normal (−2, 1,
    // 0)/√5.
    const SceneObject cone = makeCone({0, 0, 0}, 1, 2);
    const SceneObject triangle = makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const IntersectCase cases[] = {
        {"sphere from outside", sphere, {0, 0, -5}, {0, 0, 1}, true, 4, {0, 0, -1}, {0, 0, -1}},
        {"sphere from its centre meets the far root", sphere, {0, 0, 0}, {0, 0, 1}, true, 1, {0, 0, 1}, {0, 0, 1}},
        {"sphere left from its surface", sphere, {0, 0, -1}, {0, 0, -1}, false, 0, {}, {}},
        {"squished sphere",
         [] {
             SceneObject o = makeSphere({0, 0, 0}, 2);
             // Radii (2, 1, 1) stretch the sphere along x only, so a ray along x from −5 meets it
             // at x −2, t 3.
             o.radii = Triple{2, 1, 1};
             return o;
         }(),
         {-5, 0, 0},
         {1, 0, 0},
         true,
         3,
         {-2, 0, 0},
         {-1, 0, 0}},
        {"cylinder at mid height", cylinder, {-5, 1, 0}, {1, 0, 0}, true, 4, {-1, 1, 0}, {-1, 0, 0}},
        {"cylinder at its rim", cylinder, {-5, 2, 0}, {1, 0, 0}, true, 4, {-1, 2, 0}, {-1, 0, 0}},
        {"cylinder just above its rim", cylinder, {-5, 2.001, 0}, {1, 0, 0}, false, 0, {}, {}},
        {"cylinder of negative height", makeCylinder({0, 0, 0}, 1, -2), {-5, -1, 0}, {1, 0, 0}, false, 0, {}, {}},
        {"steep entry through the open top", cylinder, {-2, 3.5, 0}, {1, -0.6, 0}, false, 0, {}, {}},
        {"along a cylinder's axis", cylinder, {0, 5, 0}, {0, -1, 0}, false, 0, {}, {}},
        {"cone side", cone, {-5, 1, 0}, {1, 0, 0}, true, 4.5, {-0.5, 1, 0}, {-2 / s5, 1 / s5, 0}},
        {"steep ray misses the cone", cone, {-0.9, 1, 0}, {0.3, -1, 0}, false, 0, {}, {}},
        {"downward ray retries the far root",
         cone,
         {0.5, 10, 0},
         {0, -1, 0},
         true,
         9,
         {0.5, 1, 0},
         {2 / s5, 1 / s5, 0}},
        {"triangle inside", triangle, {0.25, 0.25, 1}, {0, 0, -1}, true, 1, {0.25, 0.25, 0}, {0, 0, 1}},
        {"triangle outside (weights sum 3)", triangle, {1, 1, 1}, {0, 0, -1}, false, 0, {}, {}},
        {"triangle edge (a zero weight)", triangle, {0.5, 0, 1}, {0, 0, -1}, false, 0, {}, {}},
        {"parallel to the triangle", triangle, {0, 0, 1}, {1, 0, 0}, false, 0, {}, {}},
        {"in the triangle's plane", triangle, {-1, 0.2, 0}, {1, 0, 0}, false, 0, {}, {}},
        {"smooth triangle",
         makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, typeSmoothTriangle),
         {0.25, 0.25, 1},
         {0, 0, -1},
         false,
         0,
         {},
         {}},
        {"smooth textured triangle",
         makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, typeSmoothTexturedTriangle),
         {0.25, 0.25, 1},
         {0, 0, -1},
         false,
         0,
         {},
         {}},
    };
    for (const IntersectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Hit hit;
        // A default SearchState with skip false, unlike the bounded states and the skip flag tried
        // below.
        const bool hits = intersectObject(Ray{c.direction, c.origin}, c.object, false, SearchState{}, hit);
        // ASSERT stops the case here, so a missed hit never reaches the field checks.
        ASSERT_EQ(hits, c.hits);
        if (!hits) continue;
        EXPECT_NEAR(hit.t, c.t, 1e-12);
        expectVector(hit.point, c.point.x, c.point.y, c.point.z, 1e-12);
        Vector normal;
        Color texel;
        // The normal is not stored in Hit; surfaceAt computes it from the object and the hit.
        surfaceAt(c.object, hit, normal, texel);
        expectVector(normal, c.normal.x, c.normal.y, c.normal.z, 1e-12);
    }
}

// At (0.25, 0.25) the weight of the first vertex is 1 − 0.25 − 0.25 = 0.5, and each other vertex
// takes its coordinate, 0.25.
TEST(Intersect, TriangleWeights) {
    const SceneObject triangle = makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    Hit hit;
    ASSERT_TRUE(intersectTriangle(Ray{{0, 0, -1}, {0.25, 0.25, 1}}, triangle, SearchState{}, hit));
    EXPECT_DOUBLE_EQ(hit.w0, 0.5);
    EXPECT_DOUBLE_EQ(hit.w1, 0.25);
    EXPECT_DOUBLE_EQ(hit.w2, 0.25);
}

// The sphere's hit lies at t 4. A bound of exactly 4 rejects it and 4.0000001 accepts it, so a hit
// is taken only when it is strictly nearer. The cylinder case, also at t 4, obeys the same rule.
TEST(Intersect, AcceptanceNeedsAStrictlyNearerHit) {
    const SceneObject sphere = makeSphere({0, 0, 0}, 1);
    const Ray ray{{0, 0, 1}, {0, 0, -5}};
    Hit hit;
    EXPECT_FALSE(intersectEllipsoid(ray, sphere, SearchState{true, 4.0}, hit));
    EXPECT_TRUE(intersectEllipsoid(ray, sphere, SearchState{true, 4.0000001}, hit));
    EXPECT_FALSE(
        intersectCylinder(Ray{{1, 0, 0}, {-5, 1, 0}}, makeCylinder({0, 0, 0}, 1, 2), SearchState{true, 4.0}, hit));
}

// The same ray meets both shapes; with skip true the sphere's hit is rejected while the triangle's
// is still reported.
TEST(Intersect, SkipProtectsEverythingButTriangles) {
    Hit hit;
    const Ray ray{{0, 0, 1}, {0.25, 0.25, -5}};
    EXPECT_FALSE(intersectObject(ray, makeSphere({0, 0, 0}, 1), true, SearchState{}, hit));
    EXPECT_TRUE(intersectObject(ray, makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), true, SearchState{}, hit));
}

}  // namespace
