#include "scene/texture_table.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class TextureTableTest : public testing::Test {
protected:
    void SetUp() override {
        textures.clear();
        if (!haveProgram("ppmtobmp")) GTEST_SKIP() << "netpbm is needed to make the bitmaps";
        dir_ = makeTempDir();
    }
    void TearDown() override { textures.clear(); }

    // Writes a bitmap from plain-PPM rows (top row first) with the encoder.
    std::string bitmap(const std::string& name, const std::string& ppm) {
        writeFile(dir_ + "/" + name + ".ppm", ppm);
        const std::string path = dir_ + "/" + name + ".bmp";
        EXPECT_EQ(runCommand("ppmtobmp -windows -bpp=24 " + dir_ + "/" + name + ".ppm > " + path + " 2>/dev/null").status, 0);
        return path;
    }
    std::string dir_;
};

TEST_F(TextureTableTest, BottomLeftIsTheOrigin) {
    textures.load(bitmap("corner", "P3\n2 2\n255\n0 0 255  0 255 0\n255 0 0  255 255 255\n").c_str());
    ASSERT_TRUE(textures.hasImage(0));
    expectColor(textures.lookup(0, 0.0, 0.0), 1, 0, 0, 1.0);
    expectColor(textures.lookup(0, 0.0, 0.99), 0, 0, 1, 1.0);
    expectColor(textures.lookup(0, 0.75, 0.75), 0, 1, 0, 1.0);
    expectColor(textures.texel(0, 1, 0), 1, 1, 1, 1.0);
}

TEST_F(TextureTableTest, CoordinatesWrapBothWays) {
    // Four columns of distinct colours; column c has red = 10·c.
    textures.load(bitmap("strip", "P3\n4 1\n255\n0 0 0  10 0 0  20 0 0  30 0 0\n").c_str());
    struct Case {
        double u;
        int column;
    };
    const Case cases[] = {{0.0, 0}, {0.3, 1}, {1.0, 0}, {2.25, 1}, {-0.1, 0}, {-0.3, 3}, {-1.0, 0}, {-2.3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        expectColor(textures.lookup(0, c.u, 0.5), c.column * 10 / 255.0, 0, 0, 1.0);
    }
    expectColor(textures.texel(0, 9, 0), 10 / 255.0, 0, 0, 1.0);
    expectColor(textures.texel(0, -1, 0), 30 / 255.0, 0, 0, 1.0);
    // Not-a-number coordinates stay inside the image.
    expectColor(textures.lookup(0, std::nan(""), 0.5), 0, 0, 0, 1.0);
}

TEST_F(TextureTableTest, MissingFilesAndAFullTable) {
    textures.load((dir_ + "/none.bmp").c_str());
    EXPECT_EQ(textures.count, 1);
    EXPECT_FALSE(textures.hasImage(0));
    EXPECT_STREQ(textures.fileNames[0], (dir_ + "/none.bmp").c_str());
    for (int i = 1; i < 10; ++i) textures.load("none.bmp");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    textures.load("eleventh.bmp");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, too many textures\n");
    EXPECT_EQ(textures.count, 10);
    for (int slot : {-1, 0, 10, 11}) EXPECT_FALSE(textures.hasImage(slot));
}

}  // namespace
