#pragma once

#include <cstdint>
#include <vector>

// What the preview shows while a picture renders, decided without touching
// OpenGL or the page: the window and the page both show these bytes.

// How the preview's rows are stored: top first (the page's canvas) or
// bottom first (OpenGL's pixel rectangles).
enum class RowOrder { topFirst, bottomFirst };

// The preview of the render under way as `width` × `height` pixels of
// `channels` bytes (3: RGB; 4: RGBA, alpha 255), the picture scaled to that
// size by taking the nearest pixel. A pixel the current pass has computed
// shows as a square of the pass's block size; rows the pass has not reached
// yet show the previous pass's coarser blocks; a light grey line marks the
// row being computed. Pixels with no weight or no colour show black. Each
// sample is what the image file will hold for it (ppmSample of the colour
// times its alpha), so the finished preview is the file's picture.
void drawPreviewImage(std::vector<unsigned char>& out, int width, int height, int channels, RowOrder order);

// The size a picture's preview is shown at within `roomWidth` × `roomHeight`
// (a screen): the picture's own size when it fits, else scaled down, its
// proportions kept, to fit.
void previewSize(int pictureWidth, int pictureHeight, int roomWidth, int roomHeight, int& width, int& height);

// What the idle callback does on one call.
struct IdleAction {
    bool redisplay = false;  // ask the toolkit for a drawing
    bool nothingToDo = false;
};

// While pixels come in, the preview is drawn again at most this often.
constexpr uint32_t redrawIntervalMs = 100;

// What the preview remembers between idle calls: pixelsDone and the time
// at its last drawing, and which render that was.
struct PreviewMemory {
    int lastDrawnCount = 0;
    uint32_t lastDrawnMs = 0;
    unsigned generation = 0;
};

// Decides the idle callback's action at `nowMs` (a millisecondClock
// reading). A new render (renderGeneration moved on) and a request
// (redisplayRequested) are drawn at once; new pixels at most every
// redrawIntervalMs.
IdleAction previewIdle(PreviewMemory& memory, uint32_t nowMs);
