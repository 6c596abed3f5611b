#include "render/preview_drawing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_state.h"
#include "test_support.h"

namespace {

// Records a drawing: the primitives begun, and each drawn pixel with the
// size of the square it was drawn as (1 for a point).
class RecordingCanvas : public PreviewCanvas {
public:
    struct Mark {
        int x, windowRow, size;
    };
    std::vector<std::string> calls;
    std::vector<Mark> marks;
    std::vector<int> lineRows;

    void begin(Primitive p) override {
        current_ = p;
        pending_.clear();
        calls.push_back(p == Primitive::points ? "points" : p == Primitive::quads ? "quads" : "lines");
    }
    void end() override { calls.push_back("end"); }
    void color(double, double, double) override {}
    void lineColor(float r, float, float) override { EXPECT_FLOAT_EQ(r, 0.9f); }
    void vertex(int x, int y) override {
        pending_.push_back({x, y});
        if (current_ == Primitive::points) {
            marks.push_back({x, y, 1});
            pending_.clear();
        } else if (current_ == Primitive::quads && pending_.size() == 4) {
            EXPECT_EQ(pending_[1].second - pending_[0].second, pending_[2].first - pending_[1].first);
            marks.push_back({x - (pending_[2].first - pending_[1].first), pending_[0].second,
                             pending_[2].first - pending_[1].first});
            pending_.clear();
        } else if (current_ == Primitive::lines && pending_.size() == 2) {
            EXPECT_EQ(pending_[0].second, pending_[1].second);
            lineRows.push_back(y);
            pending_.clear();
        }
    }

    // The size each image row was drawn at (0 when nothing was drawn).
    int sizeAtImageRow(int row, int height) const {
        for (const Mark& m : marks) {
            if (height - m.windowRow - 1 == row) return m.size;
        }
        return 0;
    }

private:
    Primitive current_ = Primitive::points;
    std::vector<std::pair<int, int>> pending_;
};

class PreviewDrawingTest : public testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    void lightAll() {
        for (int x = 0; x < imageWidth; ++x) {
            for (int y = 0; y < imageHeight; ++y) storePixel(x, y, Color(0.5, 0.5, 0.5, 1));
        }
    }
};

TEST_F(PreviewDrawingTest, NothingBeforeRendering) {
    RecordingCanvas canvas;
    drawPreview(canvas);
    EXPECT_TRUE(canvas.marks.empty());
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"quads", "end", "lines", "end"}));
    EXPECT_EQ(canvas.lineRows, std::vector<int>{300});  // just above the window
}

TEST_F(PreviewDrawingTest, FourPassDrawsFourAboveAndEightFromTheCurrentRow) {
    lightAll();
    blockSize = 4;
    currentRow = 100;  // an odd multiple of 4: drawing resumes at 104
    RecordingCanvas canvas;
    drawPreview(canvas);
    EXPECT_EQ(canvas.sizeAtImageRow(96, 300), 4);
    EXPECT_EQ(canvas.sizeAtImageRow(100, 300), 0);
    EXPECT_EQ(canvas.sizeAtImageRow(104, 300), 8);
    EXPECT_EQ(canvas.sizeAtImageRow(112, 300), 8);
    EXPECT_EQ(canvas.sizeAtImageRow(108, 300), 0);
    // 25 rows × 75 squares of 4, then rows 104..296 step 8: 25 rows × 38 squares of 8.
    EXPECT_EQ(canvas.marks.size(), 25u * 75u + 25u * 38u);
    EXPECT_EQ(canvas.lineRows, std::vector<int>{199});
}

TEST_F(PreviewDrawingTest, OnePassSwitchesFromPointsToSquares) {
    lightAll();
    blockSize = 1;
    currentRow = 51;
    RecordingCanvas canvas;
    drawPreview(canvas);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"points", "end", "quads", "end", "lines", "end"}));
    EXPECT_EQ(canvas.sizeAtImageRow(50, 300), 1);
    EXPECT_EQ(canvas.sizeAtImageRow(51, 300), 0);
    EXPECT_EQ(canvas.sizeAtImageRow(52, 300), 2);
    EXPECT_EQ(canvas.marks.size(), 51u * 300u + 124u * 150u);
}

TEST_F(PreviewDrawingTest, AntialiasingDrawsPointsAndMarksItsRow) {
    lightAll();
    blockSize = 1;
    antialiasing = true;
    currentRow = 10;
    RecordingCanvas canvas;
    drawPreview(canvas);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"points", "end", "lines", "end"}));
    EXPECT_EQ(canvas.marks.size(), 90000u);
    EXPECT_EQ(canvas.lineRows, std::vector<int>{289});

    currentRow = 300;  // finished: no line
    RecordingCanvas done;
    drawPreview(done);
    EXPECT_TRUE(done.lineRows.empty());
}

TEST_F(PreviewDrawingTest, WeightlessAndBlackPixelsAreNeverDrawn) {
    blockSize = 1;
    antialiasing = true;
    currentRow = 300;
    storePixel(1, 1, Color(0.5, 0.5, 0.5, 0.0));
    storePixel(2, 2, Color(0.0, 0.0, 0.0, 1.0));
    storePixel(3, 3, Color(0.5, -0.5, 0.0, 1.0));
    storePixel(4, 4, Color(0.5, 0.0, 0.0, 1.0));
    RecordingCanvas canvas;
    drawPreview(canvas);
    ASSERT_EQ(canvas.marks.size(), 1u);
    EXPECT_EQ(canvas.marks[0].x, 4);
    EXPECT_EQ(canvas.marks[0].windowRow, 295);
}

TEST_F(PreviewDrawingTest, IdleRefreshesEverySixHundredPixels) {
    PreviewMemory last;
    last.generation = renderGeneration;
    pixelsDone = 600;
    EXPECT_FALSE(previewIdle(last).redisplay);
    pixelsDone = 601;
    // Not shown yet: no request, but the count moves on.
    EXPECT_FALSE(previewIdle(last).redisplay);
    EXPECT_EQ(last.lastRedisplayCount, 601);
    windowShown = true;
    pixelsDone = 1300;
    IdleAction a = previewIdle(last);
    EXPECT_TRUE(a.redisplay);
    EXPECT_EQ(a.pauseMs, 0);
    imageHeight = 301;
    pixelsDone = 2000;
    a = previewIdle(last);
    EXPECT_EQ(a.pauseMs, 500);
    imageHeight = 300;
    a = previewIdle(last);
    EXPECT_TRUE(a.nothingToDo);
    redisplayRequested = true;
    a = previewIdle(last);
    EXPECT_TRUE(a.redisplay);
    EXPECT_FALSE(redisplayRequested);
    // A new render is drawn from its first pass: its first 600 pixels bring
    // the next drawing, not those past the old render's count.
    restartRender();
    EXPECT_TRUE(previewIdle(last).redisplay);
    EXPECT_EQ(last.lastRedisplayCount, 0);
    pixelsDone = 601;
    EXPECT_TRUE(previewIdle(last).redisplay);
}

}  // namespace
