/*
 * Checks the progressive render loop: which pixels each coarse-to-fine pass computes, how the
 * anti-aliasing pass compares neighbours, the pixel totals and final pass state that renderImage
 * leaves behind, and the alpha-weighted mean in averageSamples. Tests set imageWidth, imageHeight
 * and the scene tables as globals before calling renderImage. They then read pixelsDone,
 * blockSize, antialiasing and currentRow from the same globals.
 */
#include "render/render_loop.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "test_support.h"
#include "trace/prepare.h"

namespace {

using RenderLoopTest = FreshStateTest;

TEST_F(RenderLoopTest, PassCountsAtThreeHundred) {
    const int blocks[] = {8, 4, 2, 1};
    // Block 8 computes pixels whose x and y are both multiples of 8: 38² = 1444 at 300. Each
    // smaller block b computes multiples of b that are not both multiples of 2b: 75² − 38² = 4181,
    // 150² − 75² = 16875, 300² − 150² = 67500.
    const int expected[] = {1444, 4181, 16875, 67500};
    for (int i = 0; i < 4; ++i) {
        int count = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) count += passComputes(blocks[i], x, y);
        }
        EXPECT_EQ(count, expected[i]) << "block " << blocks[i];
    }
    EXPECT_TRUE(passComputes(4, 4, 0));
    EXPECT_FALSE(passComputes(4, 8, 8));
    EXPECT_TRUE(passComputes(1, 1, 2));
    EXPECT_FALSE(passComputes(1, 2, 2));
}

// The anti-aliasing pass's rule: a pixel is rendered again when any of its
// up to eight neighbours (the picture's edge cuts them off) holds another
// colour or weight; pixels two steps away do not count.
TEST(AntialiasingRule, WhichNeighboursAreCompared) {
    constexpr int width = 5, height = 4;
    struct Case {
        int x, y;            // the pixel asked about
        int otherX, otherY;  // the one pixel that differs
        Color other;
        bool differs;
    };
    const Color red(1, 0, 0, 1), halfWeight(0.5, 0.5, 0.5, 0.5);
    // When the asked pixel itself is the one changed, every neighbour it has differs from it, so
    // that case is true as well.
    const Case cases[] = {
        // Each of the eight neighbours of (2, 1), and the pixel itself.
        {2, 1, 1, 0, red, true},
        {2, 1, 2, 0, red, true},
        {2, 1, 3, 0, red, true},
        {2, 1, 1, 1, red, true},
        {2, 1, 3, 1, red, true},
        {2, 1, 1, 2, red, true},
        {2, 1, 2, 2, red, true},
        {2, 1, 3, 2, red, true},
        {2, 1, 2, 1, red, true},
        // Two steps away, in every direction: not a neighbour.
        {2, 1, 0, 1, red, false},
        {2, 1, 4, 1, red, false},
        {2, 1, 2, 3, red, false},
        {2, 1, 0, 3, red, false},
        {2, 1, 4, 3, red, false},
        // The weight alone differs.
        {2, 1, 3, 2, halfWeight, true},
        // At the corners and edges, only the neighbours inside the picture.
        {0, 0, 1, 1, red, true},
        {0, 0, 2, 0, red, false},
        {0, 0, 0, 2, red, false},
        {4, 3, 3, 2, red, true},
        {4, 3, 2, 3, red, false},
        {4, 0, 3, 1, red, true},
        {0, 3, 1, 2, red, true},
        {4, 1, 0, 1, red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pixel (" + std::to_string(c.x) + ", " + std::to_string(c.y) + "), other (" +
                     std::to_string(c.otherX) + ", " + std::to_string(c.otherY) + ")");
        // Every pixel starts the same colour and only the other pixel is changed, so a true result
        // can only come from that one pixel being the asked one or one of its neighbours.
        std::vector<Color> pixels(width * height, Color(0.25, 0.5, 0.75, 1));
        std::vector<std::atomic<uint16_t>> rays(width * height);
        const Frame frame{pixels.data(), rays.data(), height, width, height};
        storePixel(frame, c.otherX, c.otherY, c.other);
        EXPECT_EQ(differsFromNeighbours(frame, c.x, c.y), c.differs);
    }
}

TEST_F(RenderLoopTest, EveryPixelOnceAndAUniformImageGetsNoAntialiasing) {
    imageWidth = imageHeight = 37;
    renderImage();
    // 37 × 37 means no pixel was computed twice. The anti-aliasing pass was still reached
    // (blockSize 1, antialiasing set, currentRow at the height), but with nothing differing it
    // rendered no pixel again.
    EXPECT_EQ(pixelsDone, 37 * 37);
    EXPECT_EQ(blockSize, 1);
    EXPECT_TRUE(antialiasing);
    EXPECT_EQ(currentRow, 37);
}

TEST_F(RenderLoopTest, TwoByTwo) {
    imageWidth = imageHeight = 2;
    int counts[4] = {0, 0, 0, 0};
    const int blocks[] = {8, 4, 2, 1};
    for (int i = 0; i < 4; ++i) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) counts[i] += passComputes(blocks[i], x, y);
        }
    }
    // Only (0, 0) is a multiple of 8; blocks 4 and 2 find nothing the 8-pass has not covered, and
    // the final pass computes the other three.
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 3);
    renderImage();
    EXPECT_EQ(pixelsDone, 4);
}

TEST_F(RenderLoopTest, EdgesAreAntialiased) {
    // A lit sphere filling the middle of a small view.
    eye = Vector(0, 0, -5);
    imagePlane = ImagePlane{Vector(-1, 1, -3), Vector(1, 1, -3), Vector(1, -1, -3), Vector(-1, -1, -3)};
    materials[0].surfaceColor = Color(1, 1, 1, 1);
    materials[0].ambient = 1;
    objects.makeRoom(static_cast<size_t>(objectCount));
    SceneObject& o = objects[objectCount++];
    o.type = typeEllipsoid;
    o.texture = -1;
    o.radius = 1;
    o.radii = Triple{1, 1, 1};
    imageWidth = imageHeight = 16;
    renderImage();
    // More than 256 shows edge pixels rendered again; fewer than 512 shows that the uniform areas
    // inside and outside the sphere were not.
    EXPECT_GT(pixelsDone, 16 * 16);
    EXPECT_LT(pixelsDone, 2 * 16 * 16);
    EXPECT_TRUE(loadPixel(8, 8) == Color(1, 1, 1, 1));
    EXPECT_TRUE(loadPixel(0, 0) == Color(0, 0, 0, 1));
}

TEST(AverageSamples, WeightedMean) {
    Color samples[9];
    for (Color& s : samples) s = Color(0.5, 0.25, 1.0, 1.0);
    const Color same = averageSamples(samples);
    EXPECT_DOUBLE_EQ(same.r, 0.5);
    EXPECT_DOUBLE_EQ(same.alpha, 1.0);

    for (Color& s : samples) s = Color(0.0, 0.0, 0.0, 1.0);
    samples[4] = Color(0.9, 0.9, 0.9, 0.0);  // weightless: does not count
    samples[0] = Color(0.9, 0.9, 0.9, 1.0);
    const Color mixed = averageSamples(samples);
    // Weights are the alphas: eight weighted samples, one of them at 0.9, give 0.9 / 8, and the
    // alpha is the mean weight over all nine, 8 / 9.
    EXPECT_DOUBLE_EQ(mixed.r, 0.9 / 8);
    EXPECT_DOUBLE_EQ(mixed.alpha, 8.0 / 9);

    for (Color& s : samples) s = Color(0.7, 0.7, 0.7, 0.0);
    const Color none = averageSamples(samples);
    // With a total weight of zero the result is all zeros, colour included.
    EXPECT_TRUE(none == Color(0, 0, 0, 0));
}

}  // namespace
