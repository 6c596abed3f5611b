// The hierarchy must find exactly what the linear search finds, for every
// ray: the same object, distance, point and weights, bit for bit.
#include "trace/bvh.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench_scene.h"
#include "render/render_loop.h"
#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "scene_builder.h"
#include "test_support.h"
#include "trace/nearest.h"
#include "trace/prepare.h"
#include "trace/trace.h"

namespace {

// Compares both searches on one ray; returns false (with a message) on a
// difference.
::testing::AssertionResult searchesAgree(const Ray& ray, int skipIndex) {
    Nearest linear, fast;
    const bool foundLinear = findNearestLinear(ray, skipIndex, objects, objectCount, linear);
    const bool foundFast = preparedHierarchy()->findNearest(ray, skipIndex, fast);
    auto describe = [&] {
        char text[400];
        std::snprintf(
            text, sizeof text,
            "ray (%.17g %.17g %.17g) + t (%.17g %.17g %.17g), skip %d: linear %d #%d t=%.17g, hierarchy %d #%d t=%.17g",
            ray.origin.x, ray.origin.y, ray.origin.z, ray.direction.x, ray.direction.y, ray.direction.z, skipIndex,
            foundLinear, linear.index, linear.hit.t, foundFast, fast.index, fast.hit.t);
        return std::string(text);
    };
    if (foundLinear != foundFast) return ::testing::AssertionFailure() << describe();
    // Both see an edge no triangle took nearer than the hit, or neither.
    const double infinite = std::numeric_limits<double>::infinity();
    if ((linear.edgeMiss < (foundLinear ? linear.hit.t : infinite)) !=
        (fast.edgeMiss < (foundFast ? fast.hit.t : infinite))) {
        return ::testing::AssertionFailure() << "seam seen by one search only: " << describe();
    }
    if (!foundLinear) return ::testing::AssertionSuccess();
    const Hit& a = linear.hit;
    const Hit& b = fast.hit;
    if (linear.index != fast.index || !sameBits(a.t, b.t) || !sameBits(a.point.x, b.point.x) ||
        !sameBits(a.point.y, b.point.y) || !sameBits(a.point.z, b.point.z) || !sameBits(a.w0, b.w0) ||
        !sameBits(a.w1, b.w1) || !sameBits(a.w2, b.w2)) {
        return ::testing::AssertionFailure() << describe();
    }
    return ::testing::AssertionSuccess();
}

using BvhTest = FreshStateTest;

Vector randomUnit(std::mt19937& random) {
    std::normal_distribution<double> n(0.0, 1.0);
    Vector v(n(random), n(random), n(random));
    v.normalize();
    return v;
}

// Builds a crowded random scene of every kind, with exact duplicates and a
// few objects too odd to bound.
void randomScene(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> pos(-3.0, 3.0);
    std::uniform_real_distribution<double> size(0.05, 1.5);
    std::uniform_int_distribution<int> kind(0, 8);
    for (int i = 0; i < count; ++i) {
        const Vector c(pos(random), pos(random), pos(random));
        SceneObject o;
        switch (kind(random)) {
        case 0:
            o = makeSphere(c, size(random));
            break;
        case 1:
            o = makeSphere(c, size(random));
            o.radii = Triple{size(random), size(random), size(random)};
            break;
        case 2:
            o = makeCylinder(c, size(random), size(random) * (random() % 5 == 0 ? -1 : 2));
            break;
        case 3:
            o = makeCone(c, size(random), size(random) * 2);
            break;
        case 4:
            o = makeSphere(c, size(random));
            o.type = typeTexturedSphere;
            break;
        case 5:
            o = makeTriangle(c, c + randomUnit(random) * size(random), c + randomUnit(random) * size(random), 0,
                             typeTexturedTriangle);
            break;
        case 6:
            o = makeTriangle(c, c + randomUnit(random) * size(random), c + randomUnit(random) * size(random), 0,
                             typeSmoothTriangle);
            break;
        default:
            o = makeTriangle(c, c + randomUnit(random) * size(random), c + randomUnit(random) * size(random));
            break;
        }
        addObject(o);
        if (random() % 7 == 0) addObject(o);  // a coincident twin
    }
    // Axis-aligned triangles (boxes of zero thickness), a degenerate one, a
    // sphere too small and one too large to bound, a non-finite one.
    addObject(makeTriangle({-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}));
    addObject(makeTriangle({0, -1, -1}, {0, 1, -1}, {0, 1, 1}));
    addObject(makeTriangle({1, 1, 1}, {2, 2, 2}, {3, 3, 3}));
    addObject(makeSphere({0.5, 0.5, 0.5}, 1e-40));
    addObject(makeSphere({0, 0, 1e35}, 1e34));
    addObject(makeSphere({std::nan(""), 0, 0}, 1));
}

// Rays of many kinds at the current scene: random ones, axis-parallel ones,
// ones aimed at box corners and object extremes, and ones leaving surfaces.
void checkRays(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> pos(-6.0, 6.0);
    std::vector<Vector> targets{Vector(0, 0, 0)};
    for (int i = 0; i < objectCount; ++i) {
        const SceneObject& o = objects[i];
        targets.push_back(o.vertices[0]);
        targets.push_back(o.vertices[1]);
        targets.push_back(Vector(o.center.x + o.radii.x, o.center.y, o.center.z));
        targets.push_back(Vector(o.center.x - o.radius, o.center.y + o.height, o.center.z + o.radius));
    }
    std::uniform_int_distribution<size_t> pick(0, targets.size() - 1);
    for (int n = 0; n < count; ++n) {
        const Vector origin(pos(random), pos(random), pos(random));
        Vector direction;
        switch (n % 4) {
        case 0:
            direction = randomUnit(random);
            break;
        case 1: {  // axis-parallel, or with one zero component
            const double d[3] = {pos(random), pos(random), pos(random)};
            direction = Vector(n % 3 == 0 ? 0 : d[0], n % 3 == 1 ? 0 : d[1], n % 3 == 2 || n % 8 == 1 ? 0 : d[2]);
            if (n % 16 == 5) direction = Vector(0, (n % 32 < 16) ? 1 : -1, 0);
            break;
        }
        case 2:
            direction = targets[pick(random)] - origin;
            break;
        default: {  // grazing: aimed at a quadric's silhouette, just inside or outside
            if (objectCount == 0) {
                direction = randomUnit(random);
                break;
            }
            const SceneObject& o = objects[random() % objectCount];
            const Vector centre(o.center.x, o.center.y + (o.type == typeCylinder ? o.height / 2 : 0), o.center.z);
            Vector side = (centre - origin).cross(randomUnit(random));
            side.normalize();
            const double scale = 1.0 + ((n / 4) % 3 - 1) * 1e-12;
            direction = centre + side * (o.radius * scale) - origin;
            break;
        }
        }
        const Ray ray{direction, origin};
        const int skip = static_cast<int>(random() % (objectCount + 1)) - 1;
        ASSERT_TRUE(searchesAgree(ray, skip));
        // A ray leaving the surface just hit, skipping that object, in a new
        // direction: as shadow, mirror and refracted rays do.
        Nearest first;
        if (preparedHierarchy()->findNearest(ray, -1, first)) {
            const Ray leaving{randomUnit(random), first.hit.point};
            ASSERT_TRUE(searchesAgree(leaving, first.index));
            ASSERT_TRUE(searchesAgree(leaving, -1));
        }
    }
}

// Every box-test path this processor runs, the widest last (it stays in
// use, as it would be by default).
std::vector<BoxTestPath> availablePaths() {
    std::vector<BoxTestPath> paths;
    for (const BoxTestPath p : {BoxTestPath::portable, BoxTestPath::sse2, BoxTestPath::avx2}) {
        if (boxTestPathAvailable(p)) paths.push_back(p);
    }
    return paths;
}

const char* pathName(BoxTestPath p) {
    return p == BoxTestPath::portable ? "portable" : p == BoxTestPath::sse2 ? "SSE2" : "AVX2";
}

FourBoxTest testOf(BoxTestPath p) {
#ifdef GLINTBOX_X86
    if (p == BoxTestPath::avx2) return avx2BoxTest;
    if (p == BoxTestPath::sse2) return sse2BoxTest;
#endif
    return p == BoxTestPath::portable ? portableBoxTest : nullptr;
}

TEST_F(BvhTest, AgreesWithTheLinearSearchOnRandomScenes) {
    // Under both rules for a triangle's edges: outside by definition, or
    // inside (--closed-edges).
    for (const bool closed : {false, true}) {
        closedEdges = closed;
        for (const BoxTestPath path : availablePaths()) {
            SCOPED_TRACE(std::string(pathName(path)) + (closed ? ", closed edges" : ""));
            chooseBoxTestPath(path);
            std::mt19937 random(7);
            for (int scene = 0; scene < 12; ++scene) {
                resetAll();
                randomScene(random, 10 + scene * 25);
                prepareScene();
                checkRays(random, 1500);
                if (HasFatalFailure()) {
                    closedEdges = false;
                    return;
                }
            }
        }
    }
    closedEdges = false;
}

// The four-box test of every path against the portable one, bit for bit,
// on random boxes and rays, with zero, negative and not-a-number slabs and
// empty boxes among them.
TEST(BoxTests, EveryPathEntersTheSameBoxesAtTheSameDistances) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const float special[] = {
        0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e-30f, 3.5f};
    for (int n = 0; n < 20000; ++n) {
        FourBoxes boxes;
        for (int a = 0; a < 3; ++a) {
            for (int k = 0; k < 4; ++k) {
                float lo = static_cast<float>(unit(random) * 4), hi = lo + static_cast<float>(unit(random) + 1);
                if (n % 7 == 0 && k == 1) lo = special[(n / 7 + a) % 6];
                if (n % 11 == 0 && k == 3) std::swap(lo, hi);  // empty
                boxes.bound[0][a][k] = lo;
                boxes.bound[1][a][k] = hi;
            }
        }
        double origin[3], inverse[3];
        for (int a = 0; a < 3; ++a) {
            origin[a] = n % 13 == 0 ? boxes.bound[0][a][0] : unit(random) * 6;  // on a plane
            const double d = n % 5 == a ? (n % 2 ? 0.0 : -0.0) : unit(random);
            inverse[a] = 1.0 / d;
        }
        const SlabRay ray = slabRayOf(origin, inverse);
        double expected[4];
        const int expectedMask = portableBoxTest(ray, boxes, expected);
        for (const BoxTestPath path : availablePaths()) {
            double t[4];
            ASSERT_EQ(testOf(path)(ray, boxes, t), expectedMask) << pathName(path) << " at " << n;
            for (int k = 0; k < 4; ++k) {
                if (expectedMask & (1 << k)) {
                    ASSERT_EQ(std::memcmp(&t[k], &expected[k], sizeof t[k]), 0) << n;
                }
            }
        }
    }
}

// Cones are bounded for most rays; rays nearly parallel to a cone's side
// test it directly. Rays at and around that critical slope, through the
// apex, along the axis, grazing the rim, from inside, on both nappes and at
// several distances, with and without skipping the cone, must find what the
// linear search finds.
TEST_F(BvhTest, ConesAgreeWithTheLinearSearchAtEverySlope) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Cones of many slopes (k2 from 1e-4 to 1e4), some sharing a slope, some
    // upside down (a negative height in the file), and a few spheres.
    for (int i = 0; i < 60; ++i) {
        const double r = std::pow(10.0, unit(random) * 2 - 1);
        const double h = (i % 7 == 0 ? -1 : 1) * (i % 5 == 0 ? r : r * std::pow(10.0, unit(random) * 4 - 2));
        addObject(makeCone(Vector(unit(random) * 8 - 4, unit(random) * 8 - 4, unit(random) * 8 - 4), r, h));
    }
    addObject(makeSphere(Vector(0, 0, 0), 0.7));
    addObject(makeSphere(Vector(2, -3, 1), 1.2));
    prepareScene();
    EXPECT_EQ(preparedHierarchy()->coneCount(), 60);
    EXPECT_EQ(preparedHierarchy()->unboundedCount(), 0);

    const double offsets[] = {0,         1e-16,      -1e-16,    1e-12,      -1e-12,    1e-8,       -1e-8, 1e-4, -1e-4,
                              1.0 / 512, -1.0 / 512, 1.0 / 256, -1.0 / 256, 1.0 / 128, -1.0 / 128, 0.05,  -0.05};
    for (int c = 0; c < 60; ++c) {
        const SceneObject& o = objects[c];
        const double k2 = (o.radius / o.height) * (o.radius / o.height);
        const Vector apex(o.center.x, o.center.y, o.center.z);
        const double baseY = o.center.y + o.height;
        const double phi = unit(random) * 6.283185307179586;
        const Vector rim(o.center.x + o.radius * std::cos(phi), baseY, o.center.z + o.radius * std::sin(phi));
        const Vector side = apex + (rim - apex) * 0.5;
        const Vector inside(o.center.x, o.center.y + o.height * 0.7, o.center.z);
        const Vector targets[] = {apex, rim, side, side * 1.0000001, inside};
        for (const double offset : offsets) {
            // A direction whose ratio (Dx² + Dz²)/Dy² is k2·(1 + offset), up
            // or down, at a random bearing and length.
            const double bearing = unit(random) * 6.283185307179586;
            const double horizontal = std::sqrt(k2 * (1 + offset));
            const double length = std::pow(10.0, unit(random) * 4 - 2);
            for (const double up : {1.0, -1.0}) {
                const Vector d = Vector(horizontal * std::cos(bearing), up, horizontal * std::sin(bearing)) * length;
                for (const Vector& target : targets) {
                    for (const double back : {0.0, 0.3, 3.0, 40.0}) {
                        const Ray ray{d, target - d * (back / length)};
                        ASSERT_TRUE(searchesAgree(ray, -1));
                        ASSERT_TRUE(searchesAgree(ray, c));
                    }
                }
            }
        }
        // Along the axis, from above and below; through the apex from afar;
        // grazing the rim; leaving from inside.
        const Ray rays[] = {{Vector(0, -1, 0), apex + Vector(0, 20, 0)},
                            {Vector(0, 1, 0), apex - Vector(0, 20, 0)},
                            {apex - Vector(9, 7, -5), Vector(9, 7, -5)},
                            {(rim - apex).cross(Vector(0, 1, 0)), rim},
                            {randomUnit(random), inside},
                            {randomUnit(random), side}};
        for (const Ray& ray : rays) {
            ASSERT_TRUE(searchesAgree(ray, -1));
            ASSERT_TRUE(searchesAgree(ray, c));
        }
    }
    // Most rays stay inside the hierarchy.
    Bvh::resetCounters();
    for (int n = 0; n < 2000; ++n) {
        const Ray ray{randomUnit(random), Vector(0, 0, -20)};
        ASSERT_TRUE(searchesAgree(ray, -1));
    }
    EXPECT_LT(Bvh::counters().coneWindowRays, 200u);
}

TEST_F(BvhTest, TraceResultsAreTheSameWithAndWithoutPreparation) {
    std::mt19937 random(3);
    randomScene(random, 120);
    // Materials of every sort: mirrors, glass, and plain ones; every object
    // takes one of them.
    for (int m = 0; m < 4; ++m) {
        materials[m].surfaceColor = Color(0.2 * m + 0.1, 0.5, 0.9 - 0.2 * m, 1);
        materials[m].ambient = 0.2;
        materials[m].diffuse = 0.6;
        materials[m].specular = m == 1 ? 0.8 : 0.2;
        materials[m].shininess = 20;
        materials[m].transparency = m == 2 ? 0.7 : 0.0;
        materials[m].insideIndex = 1.5;
        materials[m].outsideIndex = 1.0;
    }
    for (int i = 0; i < objectCount; ++i) objects[i].material = i % 4;
    setLight(0, Vector(-8, 9, -7));
    setLight(1, Vector(6, 5, -9));
    lightCount = 2;

    std::vector<Ray> rays;
    std::uniform_real_distribution<double> inScene(-3.0, 3.0);
    for (int n = 0; n < 400; ++n) {
        const Vector origin = Vector(0, 0, -12) + randomUnit(random);
        rays.push_back(Ray{Vector(inScene(random), inScene(random), inScene(random)) - origin, origin});
    }
    forgetPreparedScene();
    std::vector<TraceResult> linear;
    for (const Ray& r : rays) linear.push_back(trace(r, 1, -1));
    prepareScene();
    int hits = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        const TraceResult fast = trace(rays[i], 1, -1);
        hits += fast.hit;
        const TraceResult& slow = linear[i];
        ASSERT_EQ(fast.hit, slow.hit) << i;
        ASSERT_TRUE(sameBits(fast.color.r, slow.color.r) && sameBits(fast.color.g, slow.color.g) &&
                    sameBits(fast.color.b, slow.color.b) && sameBits(fast.color.alpha, slow.color.alpha))
            << i;
        if (fast.hit) {
            ASSERT_TRUE(sameBits(fast.distance, slow.distance)) << i;
        }
    }
    EXPECT_GT(hits, 200);
}

TEST_F(BvhTest, DegenerateScenes) {
    std::mt19937 random(11);
    struct Case {
        const char* name;
        void (*build)();
    };
    const Case cases[] = {
        {"no objects", [] {}},
        {"one sphere",
         [] {
             addObject(makeSphere({0, 0, 0}, 1));
         }},
        {"only smooth triangles",
         [] {
             for (int i = 0; i < 50; ++i)
                 addObject(makeTriangle({0, 0, i * 0.1}, {1, 0, 0}, {0, 1, 0}, 0, typeSmoothTriangle));
         }},
        {"everything in one place",
         [] {
             for (int i = 0; i < 200; ++i) {
                 addObject(i % 2 ? makeSphere({0, 0, 0}, 1) : makeTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0}));
             }
         }},
        {"zero-size boxes",
         [] {
             for (int i = 0; i < 30; ++i) addObject(makeTriangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0}));
             addObject(makeCylinder({0, 0, 0}, 1, 0));
             addObject(makeSphere({1, 1, 1}, 0));
         }},
        {"huge coordinates",
         [] {
             addObject(makeSphere({1e200, 0, 0}, 1e199));
             addObject(makeTriangle({-1e200, 0, -1e200}, {-1e200, 0, 1e200}, {1e200, 0, 1e200}));
             addObject(makeSphere({0, 0, 0}, 1));
             addObject(makeCylinder({5e29, 0, 0}, 1e29, 1e29));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        c.build();
        prepareScene();
        checkRays(random, 400);
        for (const Vector& d : {Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, -1, 0)}) {
            ASSERT_TRUE(searchesAgree(Ray{d, Vector(0, 0, -5)}, -1));
            ASSERT_TRUE(searchesAgree(Ray{d * 1e-250, Vector(0.1, 0.2, -5)}, -1));
        }
        ASSERT_TRUE(searchesAgree(Ray{Vector(0, 0, 1), Vector(0, 0, -1e300)}, -1));
        ASSERT_TRUE(searchesAgree(Ray{Vector(std::nan(""), 0, 1), Vector(0, 0, -5)}, -1));
    }
}

TEST_F(BvhTest, TiesGoToTheLowerIndexWhateverTheTree) {
    for (int i = 0; i < 300; ++i) addObject(makeSphere({(i % 17) * 3.0, 0, 0}, 1));
    prepareScene();
    for (int k = 0; k < 17; ++k) {
        Nearest n;
        ASSERT_TRUE(preparedHierarchy()->findNearest(Ray{Vector(0, 0, 1), Vector(k * 3.0, 0, -5)}, -1, n));
        EXPECT_EQ(n.index, k);
        ASSERT_TRUE(preparedHierarchy()->findNearest(Ray{Vector(0, 0, 1), Vector(k * 3.0, 0, -5)}, k, n));
        EXPECT_EQ(n.index, k + 17);
    }
}

TEST_F(BvhTest, OpaqueBlockersAreOnlyThoseCertainToGiveAlphaOne) {
    auto material = [](int i, double transparency, double specular) {
        materials[i].transparency = transparency;
        materials[i].specular = specular;
    };
    material(0, 0.0, 0.0);
    material(1, 0.0, 0.5);
    material(2, 0.5, 0.0);
    material(3, 1.0, 0.5);
    prepareScene();
    EXPECT_TRUE(blocksLightFully(0));
    EXPECT_TRUE(blocksLightFully(1));
    EXPECT_FALSE(blocksLightFully(2));
    EXPECT_FALSE(blocksLightFully(3));
    EXPECT_FALSE(blocksLightFully(-1));
    // A transparency outside 0..1 elsewhere could make a mirror ray's alpha
    // infinite; then a mirror is shaded in full.
    material(4, std::nan(""), 0.0);
    prepareScene();
    EXPECT_TRUE(blocksLightFully(0));
    EXPECT_FALSE(blocksLightFully(1));
    material(4, 2.0, 0.0);
    prepareScene();
    EXPECT_FALSE(blocksLightFully(1));
}

// Renders the current scene twice, once searching linearly and shading every
// shadow blocker, once prepared; the frame buffers must be identical.
void expectSameImage(int resolution) {
    forgetPreparedScene();
    resetRenderState();
    imageWidth = imageHeight = resolution;
    renderImage();
    const std::vector<Color> linear = framePixels(resolution, resolution);
    resetRenderState();
    imageWidth = imageHeight = resolution;
    prepareScene();
    renderImage();
    for (int x = 0; x < resolution; ++x) {
        for (int y = 0; y < resolution; ++y) {
            ASSERT_TRUE(sameBits(linear[static_cast<size_t>(x * resolution + y)], loadPixel(x, y)))
                << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(BvhTest, ExampleScenesRenderTheSameBytes) {
    for (const BoxTestPath path : availablePaths()) {
        SCOPED_TRACE(pathName(path));
        chooseBoxTestPath(path);
        for (const char* name : {"showcase", "glass", "mirrors", "shapes"}) {
            SCOPED_TRACE(name);
            loadSceneFile(sourcePath(std::string("examples/scenes/") + name + ".scn"));
            expectSameImage(32);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(BvhTest, BenchmarkScenesRenderTheSameBytes) {
    for (const long triangles : {1000L, 10000L, 100000L}) {
        SCOPED_TRACE(triangles);
        char* text = nullptr;
        size_t size = 0;
        std::FILE* f = open_memstream(&text, &size);
        writeBenchScene(triangles, f);
        std::fclose(f);
        loadScene(std::string(text, size));
        std::free(text);
        expectSameImage(triangles >= 100000 ? 8 : 16);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
