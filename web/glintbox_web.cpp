// The WebAssembly entry: glimmer's batch run over the same core, called by
// the page's render worker. The scene and its files live in the module's
// memory file system; the image is written there as the PPM glimmer writes,
// and the console lines go to the module's print hooks as glimmer prints
// them. While it renders, the preview is drawn as the window draws it and
// handed to the page.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "render/console_lines.h"
#include "render/preview_drawing.h"
#include "render/render_driver.h"
#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"

namespace {

// How often the page gets a new preview while a render runs.
constexpr double previewIntervalMs = 100;

// The preview as RGBA bytes, rows top first: the window's drawing (window
// row 0 at the bottom) rasterised as the GL window shows it.
class RasterCanvas : public PreviewCanvas {
public:
    explicit RasterCanvas(std::vector<unsigned char>& rgba) : rgba_(rgba) {
        rgba_.assign(static_cast<size_t>(imageWidth) * imageHeight * 4, 0);
        for (size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
    }
    void begin(Primitive primitive) override {
        primitive_ = primitive;
        corners_ = 0;
    }
    void end() override {}
    void color(double r, double g, double b) override { setColor(r, g, b); }
    void lineColor(float r, float g, float b) override { setColor(r, g, b); }
    void vertex(int x, int y) override {
        switch (primitive_) {
        case Primitive::points:
            fill(x, y, x + 1, y + 1);
            break;
        case Primitive::quads:
            // The first and third corners span the square.
            if (corners_ == 0) cornerX_ = x, cornerY_ = y;
            if (corners_ == 2) fill(cornerX_, cornerY_, x, y);
            corners_ = (corners_ + 1) % 4;
            break;
        case Primitive::lines:
            if (corners_ == 0) cornerX_ = x, cornerY_ = y;
            if (corners_ == 1) fill(cornerX_, cornerY_, x + 1, y + 1);
            corners_ = (corners_ + 1) % 2;
            break;
        }
    }

private:
    static unsigned char byte(double v) { return v <= 0 ? 0 : v >= 1 ? 255 : static_cast<unsigned char>(v * 255); }
    void setColor(double r, double g, double b) {
        colour_[0] = byte(r);
        colour_[1] = byte(g);
        colour_[2] = byte(b);
    }
    // Window pixels [x0, x1) × [y0, y1), window rows counted from the bottom.
    void fill(int x0, int y0, int x1, int y1) {
        for (int wy = std::max(y0, 0); wy < std::min(y1, imageHeight); ++wy) {
            const int row = imageHeight - 1 - wy;
            for (int x = std::max(x0, 0); x < std::min(x1, imageWidth); ++x) {
                unsigned char* p = rgba_.data() + 4 * (static_cast<size_t>(row) * imageWidth + x);
                p[0] = colour_[0];
                p[1] = colour_[1];
                p[2] = colour_[2];
            }
        }
    }

    std::vector<unsigned char>& rgba_;
    Primitive primitive_ = Primitive::points;
    int corners_ = 0;
    int cornerX_ = 0;
    int cornerY_ = 0;
    unsigned char colour_[3] = {0, 0, 0};
};

std::vector<unsigned char> preview;
double lastPreview = 0;

EM_JS(void, showPreview, (const unsigned char* rgba, int width, int height),
      { Module.onPreview(HEAPU8.slice(rgba, rgba + width * height * 4), width, height); });

void drawNow() {
    RasterCanvas canvas(preview);
    drawPreview(canvas);
    showPreview(preview.data(), imageWidth, imageHeight);
    lastPreview = emscripten_get_now();
}

// Only the thread the page called draws (with threads, the other workers
// run in workers of their own, which cannot reach the page).
void maybeDraw() {
    if (!emscripten_is_main_runtime_thread()) return;
    if (emscripten_get_now() - lastPreview >= previewIntervalMs) drawNow();
}

}  // namespace

// Renders `sceneName` into `imageName` at width × height as glimmer does in
// batch mode, printing the same lines; returns glimmer's exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int glintbox_render(const char* sceneName, const char* imageName, int width, int height,
                                                    int smooth, int bounded, int workers) {
    // The memory file system starts with a umask that leaves new files
    // unreadable; give it a desktop's.
    umask(022);
    resetSceneTables();
    resetRenderState();
    imageWidth = width;
    imageHeight = height;
    drawSmoothTriangles = smooth != 0;
    boundedShadows = bounded != 0;
    printBanner(sceneName, imageName, width, height);
    RenderJob job;
    job.sceneFile = sceneName;
    job.imageFile = imageName;
    job.workers = workers;
    RenderHooks hooks;
    hooks.rendering = [](bool started) {
        if (started) lastPreview = emscripten_get_now();
    };
    hooks.rowFinished = maybeDraw;
    const RenderOutcome outcome = renderScene(job, hooks);
    std::fflush(stderr);
    return outcome.exitStatus();
}
