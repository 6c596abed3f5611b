#pragma once

// What the preview window draws, decided without touching OpenGL: the
// drawing is emitted to a canvas, which the window maps onto GL calls and
// tests record.
class PreviewCanvas {
public:
    enum class Primitive { points, quads, lines };
    virtual ~PreviewCanvas() = default;
    virtual void begin(Primitive primitive) = 0;
    virtual void end() = 0;
    virtual void color(double r, double g, double b) = 0;
    virtual void lineColor(float r, float g, float b) = 0;
    virtual void vertex(int x, int y) = 0;
};

// One drawing of the frame buffer in window coordinates (row 0 at the
// bottom). Each computed pixel is a point, or a square of the pass's block
// size while the passes are coarse; rows the current pass has not reached
// yet are drawn at the previous pass's size; a light grey line marks the
// row being computed. Pixels with no weight or no colour are not drawn.
void drawPreview(PreviewCanvas& canvas);

// What the idle callback does on one call.
struct IdleAction {
    bool redisplay = false;  // ask the toolkit for a drawing
    int pauseMs = 0;         // then pause (large images refresh less often)
    bool nothingToDo = false;
};

// The preview asks for a drawing whenever more than this many pixels have
// been computed since the last request.
constexpr int redisplayPixelInterval = 600;

// What the preview remembers between idle calls: pixelsDone at its last
// request, and which render that was.
struct PreviewMemory {
    int lastRedisplayCount = 0;
    unsigned generation = 0;
};

// Decides the idle callback's action. A new render (renderGeneration moved
// on) is redrawn from its first pass.
IdleAction previewIdle(PreviewMemory& memory);
