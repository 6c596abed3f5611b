/*
 * Writes small frames through writeImage into a temporary directory and compares the text byte for
 * byte. The tests cover the plain P3 header, the 255 maximum, samples wrapped at five pixels per
 * line, truncation and clamping of components, and the stdout message when the file cannot be
 * opened. When netpbm is installed, a round trip through its parser is checked too. The fixture
 * resets the global render state around each test, and write sets imageWidth and imageHeight
 * before writing because writeImage reads them.
 */
#include "render/ppm.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "render/image_output.h"
#include "render/render_state.h"
#include "test_support.h"

namespace {

const std::string header = "P3\n# CREATOR: Tobrin's raytracing program\n";

class PPMTest : public testing::Test {
protected:
    void SetUp() override {
        resetAll();
        dir_ = makeTempDir();
    }
    void TearDown() override { resetAll(); }
    std::string write(int w, int h) {
        const std::string path = dir_ + "/out.ppm";
        imageWidth = w;
        imageHeight = h;
        EXPECT_TRUE(writeImage(path.c_str(), imageFrame()));
        return readFile(path);
    }
    std::string dir_;
};

TEST_F(PPMTest, TwoByOne) {
    ASSERT_TRUE(setImageSize(2, 1));
    storePixel(0, 0, Color(1, 0, 0, 1));
    storePixel(1, 0, Color(0, 0, 1, 1));
    EXPECT_EQ(write(2, 1), header + "2 1\n255\n255 0 0 0 0 255 \n");
}

TEST_F(PPMTest, SevenByTwoContinuesRowsOnOneLine) {
    ASSERT_TRUE(setImageSize(7, 2));
    for (int x = 0; x < 7; ++x) {
        // The 1e-9 nudge keeps x/255 from landing a hair below x after scaling, which truncation
        // would turn into x − 1.
        storePixel(x, 0, Color(x / 255.0 + 1e-9, 0, 0, 1));
        storePixel(x, 1, Color(0, (x + 10) / 255.0 + 1e-9, 0, 1));
    }
    // Lines break after every fifth pixel of a row, counted afresh for each row, and a row's end
    // adds no break: row 0's last two pixels share a line with row 1's first five.
    EXPECT_EQ(write(7, 2), header +
                               "7 2\n255\n"
                               "0 0 0 1 0 0 2 0 0 3 0 0 4 0 0 \n"
                               "5 0 0 6 0 0 0 10 0 0 11 0 0 12 0 0 13 0 0 14 0 \n"
                               "0 15 0 0 16 0 \n");
}

TEST_F(PPMTest, ThreeHundredSquareHasSixtyLinesPerRow) {
    // No pixels are stored, so the reset frame's black pixels are written; 300 / 5 = 60 lines per
    // row, then one final newline.
    const std::string text = write(300, 300);
    std::string line = "";
    for (int i = 0; i < 5; ++i) line += "0 0 0 ";
    line += "\n";
    std::string expected = header + "300 300\n255\n";
    for (int i = 0; i < 300 * 60; ++i) expected += line;
    expected += "\n";
    EXPECT_EQ(text, expected);
}

TEST_F(PPMTest, SamplesAreTruncatedAndKeptInRange) {
    struct Case {
        double component;
        int sample;
    };
    // 0.999·255 = 254.7 and 0.5·255 = 127.5 truncate to 254 and 127; NaN and negatives give 0, and
    // values above 1, infinity included, give 255.
    const Case cases[] = {{1.0, 255},        {0.999, 254}, {0.5, 127},      {0.0, 0},       {-0.5, 0},
                          {std::nan(""), 0}, {2.0, 255},   {INFINITY, 255}, {-INFINITY, 0}, {1e300, 255}};
    for (const Case& c : cases) EXPECT_EQ(ppmSample(c.component), c.sample) << c.component;
}

TEST_F(PPMTest, OpenErrorIsReported) {
    testing::internal::CaptureStdout();
    imageWidth = imageHeight = 2;
    EXPECT_FALSE(writeImage("/no/such/dir/out.ppm", imageFrame()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error opening file /no/such/dir/out.ppm\n");
}

TEST_F(PPMTest, NetpbmReadsItBack) {
    if (!haveProgram("pnmtopnm") && !haveProgram("pamtopnm")) GTEST_SKIP() << "netpbm is needed";
    ASSERT_TRUE(setImageSize(7, 3));
    for (int x = 0; x < 7; ++x) {
        for (int y = 0; y < 3; ++y) storePixel(x, y, Color(x / 7.0, y / 3.0, 0.25, 1));
    }
    const std::string path = dir_ + "/out.ppm";
    imageWidth = 7;
    imageHeight = 3;
    ASSERT_TRUE(writeImage(path.c_str(), imageFrame()));
    // netpbm parses the file and writes it again as plain text with its own
    // layout; the samples must be the ones we meant.
    const CommandResult r = runCommand("pamtopnm -plain " + path + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    Image image;
    ASSERT_TRUE(parsePlainPPM(r.output, image));
    ASSERT_EQ(image.width, 7);
    ASSERT_EQ(image.height, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(image.rgb.data()) + 3 * (y * 7 + x);
            EXPECT_EQ(p[0], ppmSample(x / 7.0));
            EXPECT_EQ(p[1], ppmSample(y / 3.0));
            // Blue 0.25·255 = 63.75 truncates to 63.
            EXPECT_EQ(p[2], 63);
        }
    }
}

}  // namespace
