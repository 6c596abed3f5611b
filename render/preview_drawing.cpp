#include "render/preview_drawing.h"

#include <algorithm>

#include "render/ppm.h"
#include "render/render_state.h"
#include "util/clock.h"

namespace {

constexpr double scanLineGrey = 0.9;
constexpr unsigned char opaque = 255;

// Which computed pixel shows at each picture row: the top row of its block
// and the block's size, or -1 for a row nothing is drawn on yet.
struct RowBlocks {
    int top;
    int step;
};

// Rows above the one under way show the current pass's blocks. From that
// row down the current pass has yet to compute anything: they show the
// previous pass's blocks, twice the size, from the first row of that grid
// at or below it (the rows between stay black).
RowBlocks blocksOfRow(int y, int block, int mark, bool finishing) {
    if (finishing || y < mark) return RowBlocks{y - y % block, block};
    const int step = 2 * block;
    const int first = mark % step == 0 ? mark : mark + block;
    if (y < first) return RowBlocks{-1, step};
    return RowBlocks{y - y % step, step};
}

}  // namespace

void drawPreviewImage(std::vector<unsigned char>& out, int width, int height, int channels, RowOrder order) {
    out.assign(static_cast<size_t>(width) * height * channels, 0);
    const Frame frame = imageFrame();
    const int block = blockSize;
    const int mark = currentRow;
    const bool finishing = antialiasing;
    const unsigned char grey = static_cast<unsigned char>(ppmSample(scanLineGrey));
    // The preview row the mark falls on.
    const int markRow =
        mark >= 0 && mark < frame.height ? static_cast<int>(static_cast<int64_t>(mark) * height / frame.height) : -1;
    for (int oy = 0; oy < height; ++oy) {
        unsigned char* row =
            out.data() + static_cast<size_t>(order == RowOrder::topFirst ? oy : height - 1 - oy) * width * channels;
        if (channels == 4) {
            for (int ox = 0; ox < width; ++ox) row[ox * 4 + 3] = opaque;
        }
        if (oy == markRow) {
            for (int ox = 0; ox < width; ++ox) std::fill_n(row + ox * channels, 3, grey);
            continue;
        }
        const int y = static_cast<int>(static_cast<int64_t>(oy) * frame.height / height);
        const RowBlocks blocks = blocksOfRow(y, block, mark, finishing);
        if (blocks.top < 0) continue;
        for (int ox = 0; ox < width; ++ox) {
            const int x = static_cast<int>(static_cast<int64_t>(ox) * frame.width / width);
            const Color p = loadPixel(frame, x - x % blocks.step, blocks.top);
            if (!(p.alpha > 0 && p.r + p.g + p.b > 0)) continue;
            unsigned char* q = row + ox * channels;
            q[0] = static_cast<unsigned char>(ppmSample(p.alpha * p.r));
            q[1] = static_cast<unsigned char>(ppmSample(p.alpha * p.g));
            q[2] = static_cast<unsigned char>(ppmSample(p.alpha * p.b));
        }
    }
}

void previewSize(int pictureWidth, int pictureHeight, int roomWidth, int roomHeight, int& width, int& height) {
    width = pictureWidth;
    height = pictureHeight;
    if (roomWidth <= 0 || roomHeight <= 0 || (pictureWidth <= roomWidth && pictureHeight <= roomHeight)) return;
    const double scale =
        std::min(static_cast<double>(roomWidth) / pictureWidth, static_cast<double>(roomHeight) / pictureHeight);
    width = std::max(1, static_cast<int>(pictureWidth * scale));
    height = std::max(1, static_cast<int>(pictureHeight * scale));
}

IdleAction previewIdle(PreviewMemory& memory, uint32_t nowMs) {
    IdleAction action;
    if (redisplayRequested.exchange(false)) action.redisplay = true;
    if (const unsigned generation = renderGeneration; generation != memory.generation) {
        memory.generation = generation;
        memory.lastDrawnCount = 0;
        action.redisplay = true;
    }
    const int done = pixelsDone;
    if (done != memory.lastDrawnCount && windowShown &&
        elapsedMilliseconds(memory.lastDrawnMs, nowMs) >= redrawIntervalMs) {
        action.redisplay = true;
    }
    if (action.redisplay) {
        memory.lastDrawnCount = done;
        memory.lastDrawnMs = nowMs;
    }
    action.nothingToDo = !action.redisplay;
    return action;
}
