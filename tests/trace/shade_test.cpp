/*
 * Checks the colour that shade gives at a point against worked figures. The fixture rebuilds the
 * global material, light and object tables before and after each test: material 0 is grey and half
 * diffuse, and one light hangs straight above. shadeFloorPoint shades the origin of an
 * upward-facing triangle seen from (0, 0, 5). Tests vary transparency, light position, blockers,
 * the self index and depth, and also check power, reflectDirection and refractDirection.
 */
#include "trace/shade.h"

#include <cmath>

#include <gtest/gtest.h>

#include "scene_builder.h"
#include "test_support.h"
#include "trace/trace.h"

namespace {

class ShadeTest : public testing::Test {
protected:
    void SetUp() override { greyFloorAndOneLight(); }
    void TearDown() override { resetAll(); }

    // A fresh scene: material 0 grey and half diffuse, one light above.
    static void greyFloorAndOneLight() {
        // Resetting first lets tests call this again mid-test (the blocker loop) and drop the
        // objects added earlier.
        resetAll();
        Material& m = materials[0];
        m.surfaceColor = Color(0.5, 0.5, 0.5, 1);
        m.specularColor = Color(1, 1, 1, 1);
        m.ambient = 0.2;
        m.diffuse = 0.6;
        m.specular = 0;
        m.shininess = 1;
        m.transparency = 0;
        m.insideIndex = 1;
        m.outsideIndex = 1;
        setLight(0, Vector(0, 0, 10));
        lightCount = 1;
    }

    // Shades the point (0, 0, 0) of a surface facing +z, seen from above.
    Color shadeFloorPoint(int selfIndex = -1) {
        SceneObject floor = makeTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
        return shade(floor, Ray{{0, 0, -1}, {0, 0, 5}}, Vector(0, 0, 0), Vector(0, 0, 1), 1, Color(), selfIndex);
    }
};

TEST_F(ShadeTest, WorkedFigures) {
    // Ambient 0.2·0.5 = 0.1 plus diffuse 0.6·0.5·1 = 0.3 (the light is straight above, so N·L = 1)
    // gives 0.4. With no lights, only the 0.1 ambient term remains.
    expectColor(shadeFloorPoint(), 0.4, 0.4, 0.4, 1.0, 1e-12);
    materials[0].transparency = 0.5;
    expectColor(shadeFloorPoint(), 0.175, 0.175, 0.175, 0.75, 1e-12);
    lightCount = 0;
    materials[0].transparency = 0;
    expectColor(shadeFloorPoint(), 0.1, 0.1, 0.1, 1.0, 1e-12);
}

TEST_F(ShadeTest, LightsThatContributeNothing) {
    // The first light lies in the surface's plane (N·L = 0), the second below it, and the third at
    // the shaded point itself; each leaves only the 0.1 ambient term.
    for (const Vector& light : {Vector(10, 0, 0), Vector(0, 0, -10), Vector(0, 0, 0)}) {
        setLight(0, light);
        expectColor(shadeFloorPoint(), 0.1, 0.1, 0.1, 1.0, 1e-12);
    }
}

TEST_F(ShadeTest, OpaqueBlockersBeforeAndBeyondTheLight) {
    // At z 5 the sphere lies between the point and the light; at z 20 it lies beyond the light.
    // The expected figures show that both cases leave only the ambient term.
    for (const double z : {5.0, 20.0}) {
        greyFloorAndOneLight();
        addObject(makeSphere({0, 0, z}, 1));
        expectColor(shadeFloorPoint(), 0.1, 0.1, 0.1, 1.0, 1e-12);
    }
}

TEST_F(ShadeTest, TransparentTriangleLetsThroughWhatItsAlphaLeaves) {
    materials.makeRoom(1);
    Material& glass = materials[1];
    glass.surfaceColor = Color(1, 0, 0, 1);
    glass.ambient = 0.2;
    glass.transparency = 0.5;
    glass.insideIndex = 1;
    glass.outsideIndex = 1;
    materials[0].ambient = 0;
    materials[0].diffuse = 1;
    // Facing down, towards the shaded point; the light lies behind it.
    addObject(makeTriangle({-5, -5, 5}, {-5, 15, 5}, {15, -5, 5}, 1));
    // With ambient 0 and diffuse 1, the floor's unblocked term 1·0.5·1 = 0.5 is halved to 0.25 by
    // the half-transparent glass.
    expectColor(shadeFloorPoint(), 0.25, 0.25, 0.25, 1.0, 1e-12);
    // An opaque object on the refracted ray, even beyond the light, makes
    // the triangle's shaded alpha 1: no light comes through.
    addObject(makeSphere({0, 0, 20}, 1));
    expectColor(shadeFloorPoint(), 0, 0, 0, 1.0, 1e-12);
}

TEST_F(ShadeTest, NoShadowFromItself) {
    addObject(makeSphere({0, 0, 0}, 1));
    // The shaded point (0, 0, 1) is the sphere's top. Passing self index 0 keeps the sphere from
    // shadowing itself, so the full 0.4 remains.
    const SceneObject ball = objects[0];
    const Color c = shade(ball, Ray{{0, 0, -1}, {0, 0, 5}}, Vector(0, 0, 1), Vector(0, 0, 1), 1, Color(), 0);
    expectColor(c, 0.4, 0.4, 0.4, 1.0, 1e-12);
}

TEST_F(ShadeTest, DeepHitsSeeEveryLight) {
    addObject(makeSphere({0, 0, 5}, 1));
    SceneObject floor = makeTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
    // At maxDepth the sphere at z 5 sits between the point and the light, yet the expected full
    // 0.4 shows that no shadow is cast.
    const Color c = shade(floor, Ray{{0, 0, -1}, {0, 0, 5}}, Vector(0, 0, 0), Vector(0, 0, 1), maxDepth, Color(), -1);
    expectColor(c, 0.4, 0.4, 0.4, 1.0, 1e-12);
}

TEST_F(ShadeTest, HighlightUsesTheAbsoluteCosine) {
    // A negative base gives the same result as its absolute value, and 0⁰ is taken as 1.
    EXPECT_EQ(power(-0.5, 2), power(0.5, 2));
    EXPECT_EQ(power(0, 0), 1);
    EXPECT_EQ(power(0, 3), 0);
}

TEST_F(ShadeTest, LightAlongTheRayGivesNoHighlightAndNoNaN) {
    // The light sits straight behind the viewer: L equals D, no half vector.
    materials[0].specular = 0.5;
    materials[0].shininess = 10;
    SceneObject floor = makeTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
    setLight(0, Vector(0, 0, -10));
    // The normal −z faces the light below, so the diffuse term is the full 0.3. The specular term
    // must add nothing and must not turn the colour into NaN.
    const Color c = shade(floor, Ray{{0, 0, -1}, {0, 0, 5}}, Vector(0, 0, 0), Vector(0, 0, -1), 1, Color(), -1);
    EXPECT_FALSE(std::isnan(c.r));
    expectColor(c, 0.4, 0.4, 0.4, 1.0, 1e-12);
}

TEST(Directions, MirrorAndRefraction) {
    // A 45° ray mirrored about +y keeps x and flips y.
    expectVector(reflectDirection({0.70710678, -0.70710678, 0}, {0, 1, 0}), 0.70710678, 0.70710678, 0, 1e-7);

    struct Case {
        const char* name;
        Vector d;
        bool through;
        Vector t;
    };
    // Entering scales the tangential part by 1/1.5 (0.5 → 0.3333). Leaving with N unchanged scales
    // it by 1.5 (0.5 → 0.75). At 0.866 that scaled value exceeds 1, so no ray passes through.
    const Case cases[] = {
        {"entering", {0.5, 0, -0.8660254}, true, {0.3333333, 0, -0.9428090}},
        {"leaving keeps N as passed", {0.5, 0, 0.8660254}, true, {0.75, 0, 1.9366384}},
        {"total internal reflection", {0.8660254, 0, 0.5}, false, {}},
        {"head-on entry", {0, 0, -1}, true, {0, 0, -1}},
        {"head-on exit", {0, 0, 1}, true, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector t;
        ASSERT_EQ(refractDirection(c.d, {0, 0, 1}, 1.5, 1.0, t), c.through);
        if (c.through) expectVector(t, c.t.x, c.t.y, c.t.z, 1e-7);
    }
}

TEST_F(ShadeTest, ReflectionIsBlendedAfterTheLocalTerms) {
    // A mirror-weighted surface whose reflected ray meets a lit ambient-only
    // sphere: local (0.4, 0.4, 0.4) plus 0.5 × (0.6, 0.6, 0.6).
    materials[0].specular = 0.5;
    // A black highlight colour removes the Phong term, leaving specular 0.5 to weight the mirror
    // ray alone.
    materials[0].specularColor = Color(0, 0, 0, 1);
    materials.makeRoom(1);
    materials[1].surfaceColor = Color(0.6, 0.6, 0.6, 1);
    materials[1].ambient = 1.0;
    addObject(makeSphere({0, 0, 5}, 1, 1));
    setLight(0, Vector(0, 10, 10));
    SceneObject floor = makeTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
    const Vector L = [] {
        Vector l(0, 10, 10);
        l.normalize();
        return l;
    }();
    // L is (0, 1, 1)/√2, so N·L ≈ 0.7071. The mirror term adds 0.5 × 0.6 = 0.3.
    const double diffuse = 0.6 * 0.5 * L.z;
    const Color c = shade(floor, Ray{{0, 0, -1}, {0, 0, 5}}, Vector(0, 0, 0), Vector(0, 0, 1), 1, Color(), -1);
    expectColor(c, 0.1 + diffuse + 0.3, 0.1 + diffuse + 0.3, 0.1 + diffuse + 0.3, 1.0, 1e-12);
}

}  // namespace
