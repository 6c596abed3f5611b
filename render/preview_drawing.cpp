#include "render/preview_drawing.h"

#include "render/render_state.h"

namespace {

// Images taller than this pause the main thread after each refresh request.
constexpr int largeImageRows = 300;
constexpr int largeImagePauseMs = 500;
constexpr float scanLineGrey = 0.9f;

}  // namespace

void drawPreview(PreviewCanvas& canvas) {
    const int width = imageWidth;
    const int height = imageHeight;
    using Primitive = PreviewCanvas::Primitive;
    canvas.begin(blockSize > 1 ? Primitive::quads : Primitive::points);
    int step = blockSize;
    const int mark = currentRow;
    for (int y = 0; y < height; y += step) {
        if (y == mark && !antialiasing) {
            // From the row under way down, the current pass has yet to
            // compute anything: draw the previous pass's coarser blocks.
            const int block = blockSize;
            step = 2 * block;
            if (y % step != 0) y += block;
            if (block == 1) {
                canvas.end();
                canvas.begin(Primitive::quads);
            }
            if (y >= height) break;
        }
        const int windowRow = height - y - 1;
        for (int x = 0; x < width; x += step) {
            const Color p = loadPixel(x, y);
            if (!(p.alpha > 0 && p.r + p.g + p.b > 0)) continue;
            canvas.color(p.alpha * p.r, p.alpha * p.g, p.alpha * p.b);
            canvas.vertex(x, windowRow);
            if (step > 1) {
                canvas.vertex(x, windowRow + step);
                canvas.vertex(x + step, windowRow + step);
                canvas.vertex(x + step, windowRow);
            }
        }
    }
    canvas.end();
    if (mark < height) {
        canvas.begin(Primitive::lines);
        canvas.lineColor(scanLineGrey, scanLineGrey, scanLineGrey);
        canvas.vertex(0, height - mark - 1);
        canvas.vertex(width - 1, height - mark - 1);
        canvas.end();
    }
}

IdleAction previewIdle(PreviewMemory& memory) {
    IdleAction action;
    if (redisplayRequested.exchange(false)) action.redisplay = true;
    if (const unsigned generation = renderGeneration; generation != memory.generation) {
        memory.generation = generation;
        memory.lastRedisplayCount = 0;
        action.redisplay = true;
    }
    const int done = pixelsDone;
    if (done > memory.lastRedisplayCount + redisplayPixelInterval) {
        if (windowShown) {
            action.redisplay = true;
            if (imageHeight > largeImageRows) action.pauseMs = largeImagePauseMs;
        }
        memory.lastRedisplayCount = done;
    }
    action.nothingToDo = !action.redisplay;
    return action;
}
