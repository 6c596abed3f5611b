#include "render/preview_drawing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/ppm.h"
#include "render/render_state.h"
#include "test_support.h"

namespace {

const unsigned char markGrey = 229;  // ppmSample(0.9)

class PreviewDrawingTest : public testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    // Every pixel its own colour: x in red, y in green (each written as
    // itself by ppmSample, below 255).
    void paintAll() {
        for (int x = 0; x < imageWidth; ++x) {
            for (int y = 0; y < imageHeight; ++y) storePixel(x, y, colourOf(x, y));
        }
    }
    static Color colourOf(int x, int y) { return Color((x % 255 + 0.5) / 255, (y % 255 + 0.5) / 255, 0.5, 1.0); }
    // The preview at the picture's own size, RGB rows top first.
    std::vector<unsigned char> draw() {
        std::vector<unsigned char> out;
        drawPreviewImage(out, imageWidth, imageHeight, 3, RowOrder::topFirst);
        return out;
    }
    // What the preview shows at (x, y): "mark", "black", or the picture
    // pixel whose colour it shows, "x,y".
    std::string at(const std::vector<unsigned char>& image, int x, int y) {
        const unsigned char* p = image.data() + 3 * (static_cast<size_t>(y) * imageWidth + x);
        if (p[0] == markGrey && p[1] == markGrey && p[2] == markGrey) return "mark";
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) return "black";
        return std::to_string(p[0]) + "," + std::to_string(p[1]);
    }
};

TEST_F(PreviewDrawingTest, NothingBeforeRendering) {
    const std::vector<unsigned char> image = draw();
    EXPECT_EQ(image, std::vector<unsigned char>(300 * 300 * 3, 0));  // no row is under way: no mark
}

TEST_F(PreviewDrawingTest, FourPassShowsFourAboveAndEightFromTheCurrentRow) {
    imageWidth = imageHeight = 120;
    paintAll();
    blockSize = 4;
    currentRow = 100;  // an odd multiple of 4: the eight-pixel grid resumes at 104
    const std::vector<unsigned char> image = draw();
    EXPECT_EQ(at(image, 5, 97), "4,96");
    EXPECT_EQ(at(image, 3, 99), "0,96");
    EXPECT_EQ(at(image, 7, 100), "mark");
    EXPECT_EQ(at(image, 7, 101), "black");
    EXPECT_EQ(at(image, 7, 103), "black");
    EXPECT_EQ(at(image, 7, 104), "0,104");
    EXPECT_EQ(at(image, 9, 111), "8,104");
    EXPECT_EQ(at(image, 9, 112), "8,112");
}

TEST_F(PreviewDrawingTest, OnePassShowsPointsAboveAndSquaresBelow) {
    imageWidth = imageHeight = 60;
    paintAll();
    blockSize = 1;
    currentRow = 51;
    const std::vector<unsigned char> image = draw();
    EXPECT_EQ(at(image, 7, 50), "7,50");
    EXPECT_EQ(at(image, 7, 51), "mark");
    EXPECT_EQ(at(image, 7, 52), "6,52");
    EXPECT_EQ(at(image, 7, 53), "6,52");
}

TEST_F(PreviewDrawingTest, AntialiasingShowsEveryPixelAndMarksItsRow) {
    imageWidth = imageHeight = 40;
    paintAll();
    blockSize = 1;
    antialiasing = true;
    currentRow = 10;
    std::vector<unsigned char> image = draw();
    EXPECT_EQ(at(image, 3, 9), "3,9");
    EXPECT_EQ(at(image, 3, 10), "mark");
    EXPECT_EQ(at(image, 3, 11), "3,11");
    currentRow = 40;  // finished: no mark, the picture as its file holds it
    image = draw();
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) ASSERT_EQ(at(image, x, y), std::to_string(x) + "," + std::to_string(y));
    }
}

TEST_F(PreviewDrawingTest, WeightlessAndBlackPixelsShowBlack) {
    imageWidth = imageHeight = 8;
    blockSize = 1;
    antialiasing = true;
    currentRow = 8;
    storePixel(1, 1, Color(0.5, 0.5, 0.5, 0.0));
    storePixel(2, 2, Color(0.0, 0.0, 0.0, 1.0));
    storePixel(3, 3, Color(0.5, -0.5, 0.0, 1.0));
    storePixel(4, 4, Color(0.5, 0.0, 0.0, 0.5));
    const std::vector<unsigned char> image = draw();
    for (int i = 0; i < 8 * 8; ++i) {
        const unsigned char* p = image.data() + 3 * i;
        const bool lit = i == 4 * 8 + 4;
        EXPECT_EQ(p[0], lit ? ppmSample(0.25) : 0) << i;  // weighted by its alpha
        EXPECT_EQ(p[1] + p[2], 0) << i;
    }
}

// A large picture is shown scaled to fit: each preview pixel shows the
// picture pixel it falls on, and the mark stays visible.
TEST_F(PreviewDrawingTest, ALargePictureScaledToFit) {
    int width = 0, height = 0;
    previewSize(3840, 2160, 1800, 900, width, height);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 900);
    previewSize(64, 48, 1800, 900, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);

    imageWidth = 400;
    imageHeight = 200;
    paintAll();
    blockSize = 1;
    antialiasing = true;
    currentRow = 100;
    std::vector<unsigned char> image;
    drawPreviewImage(image, 100, 50, 4, RowOrder::bottomFirst);
    ASSERT_EQ(image.size(), 100u * 50u * 4u);
    // Row 0 of the preview is its bottom row: picture row 196.
    const unsigned char* bottomLeft = image.data();
    EXPECT_EQ(bottomLeft[0], ppmSample(colourOf(0, 196).r));
    EXPECT_EQ(bottomLeft[1], ppmSample(colourOf(0, 196).g));
    EXPECT_EQ(bottomLeft[3], 255);
    const unsigned char* marked = image.data() + 4 * (static_cast<size_t>(50 - 1 - 25) * 100 + 10);
    EXPECT_EQ(marked[0], markGrey);
}

TEST_F(PreviewDrawingTest, IdleRedrawsAtMostEveryHundredMilliseconds) {
    PreviewMemory last;
    last.generation = renderGeneration;
    pixelsDone = 600;
    // Not shown yet: nothing to draw new pixels into.
    EXPECT_FALSE(previewIdle(last, 1000).redisplay);
    windowShown = true;
    EXPECT_TRUE(previewIdle(last, 1000).redisplay);
    pixelsDone = 1300;
    EXPECT_TRUE(previewIdle(last, 1050).nothingToDo);  // too soon
    EXPECT_TRUE(previewIdle(last, 1100).redisplay);
    EXPECT_TRUE(previewIdle(last, 1300).nothingToDo);  // nothing new
    redisplayRequested = true;
    EXPECT_TRUE(previewIdle(last, 1301).redisplay);
    EXPECT_FALSE(redisplayRequested);
    // A new render is drawn at once, from its first pass.
    restartRender();
    EXPECT_TRUE(previewIdle(last, 1302).redisplay);
    EXPECT_EQ(last.lastDrawnCount, 0);
}

}  // namespace
