/*
 * Checks trace and findNearest on small scenes built into the shared global tables. Material 0 is
 * a grey that ambient 1 lights fully, so every hit's colour is (0.5, 0.5, 0.5). Tests cover the
 * depth limit, the empty scene, ties, the skip index, a ray starting inside a sphere and smooth
 * triangles.
 */
#include "trace/trace.h"

#include <gtest/gtest.h>

#include "scene_builder.h"
#include "test_support.h"
#include "trace/nearest.h"

namespace {

class TraceTest : public testing::Test {
protected:
    void SetUp() override {
        resetAll();
        materials[0].surfaceColor = Color(0.5, 0.5, 0.5, 1);
        materials[0].ambient = 1.0;
    }
    void TearDown() override { resetAll(); }
};

TEST_F(TraceTest, DepthLimit) {
    addObject(makeSphere({0, 0, 0}, 1));
    const Ray ray{{0, 0, 1}, {0, 0, -5}};
    // Past maxDepth, trace reports no hit and opaque black even though the sphere lies on the ray.
    const TraceResult deep = trace(ray, maxDepth + 1, -1);
    EXPECT_FALSE(deep.hit);
    EXPECT_TRUE(deep.color == Color(0, 0, 0, 1));
    const TraceResult last = trace(ray, maxDepth, -1);
    EXPECT_TRUE(last.hit);
    EXPECT_EQ(last.distance, 4);
    EXPECT_TRUE(last.color == Color(0.5, 0.5, 0.5, 1));
}

TEST_F(TraceTest, EmptySceneIsBlack) {
    const TraceResult r = trace(Ray{{0, 0, 1}, {0, 0, 0}}, 1, -1);
    EXPECT_FALSE(r.hit);
    EXPECT_TRUE(r.color == Color(0, 0, 0, 1));
}

TEST_F(TraceTest, TiesGoToTheLowerIndex) {
    // The spheres at x ≥ 100 lie off the ray. Spheres 3 and 7 coincide at the origin and tie at t
    // 4; the lower index wins.
    for (int i = 0; i < 8; ++i) addObject(makeSphere({100.0 + 10 * i, 0, 0}, 1));
    objects[3] = makeSphere({0, 0, 0}, 1);
    objects[7] = makeSphere({0, 0, 0}, 1);
    Nearest nearest;
    ASSERT_TRUE(findNearest(Ray{{0, 0, 1}, {0, 0, -5}}, -1, nearest));
    EXPECT_EQ(nearest.index, 3);
}

TEST_F(TraceTest, SkipIndex) {
    addObject(makeSphere({0, 0, 0}, 1));
    addObject(makeSphere({0, 0, 10}, 1));
    const Ray ray{{0, 0, 1}, {0, 0, -5}};
    // Skipping sphere 0 leaves the far sphere, whose front at z 9 lies 14 away. Skipping sphere 1
    // leaves the near one at 4.
    EXPECT_EQ(trace(ray, 1, 0).distance, 14);
    EXPECT_EQ(trace(ray, 1, 1).distance, 4);

    resetAll();
    materials[0].ambient = 1.0;
    addObject(makeTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0}));
    addObject(makeSphere({0, 0, 10}, 1));
    // The skip index does not shield a triangle, so the floor at z 0 is still hit at 5.
    EXPECT_EQ(trace(ray, 1, 0).distance, 5);
}

TEST_F(TraceTest, InsideASphereTheFarWallIsHit) {
    addObject(makeSphere({0, 0, 0}, 2));
    const TraceResult r = trace(Ray{{0, 0, 1}, {0, 0, 0}}, 1, -1);
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(r.distance, 2);
}

TEST_F(TraceTest, SmoothTrianglesAreInvisible) {
    addObject(makeTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, 0, typeSmoothTriangle));
    addObject(makeSphere({0, 0, 10}, 1));
    // The smooth triangle is not hit, so the ray reaches the sphere's front at 14.
    EXPECT_EQ(trace(Ray{{0, 0, 1}, {0, 0, -5}}, 1, -1).distance, 14);
}

}  // namespace
