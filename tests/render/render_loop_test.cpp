#include "render/render_loop.h"

#include <unistd.h>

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

TEST_F(RenderLoopTest, EveryPixelOnceAndAUniformImageGetsNoAntialiasing) {
    imageWidth = imageHeight = 37;
    renderImage();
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
    SceneObject& o = objects[objectCount++];
    o.type = typeEllipsoid;
    o.texture = -1;
    o.radius = 1;
    o.radii = Triple{1, 1, 1};
    imageWidth = imageHeight = 16;
    renderImage();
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
    EXPECT_DOUBLE_EQ(mixed.r, 0.9 / 8);
    EXPECT_DOUBLE_EQ(mixed.alpha, 8.0 / 9);

    for (Color& s : samples) s = Color(0.7, 0.7, 0.7, 0.0);
    const Color none = averageSamples(samples);
    EXPECT_TRUE(none == Color(0, 0, 0, 0));
}

}  // namespace
