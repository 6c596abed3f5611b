// The WebAssembly entry: glimmer's batch run over the same core, called by
// the page's render worker. The scene and its files live in the module's
// memory file system; the image is written there as the PPM glimmer writes,
// and the lines glimmer would print are collected for the page's lists
// (glintbox_lines). While it renders, the preview is drawn as the window draws it and
// handed to the page.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "render/console_lines.h"
#include "render/ppm.h"
#include "render/preview_drawing.h"
#include "render/render_driver.h"
#include "render/render_state.h"
#include "scene/file_lookup.h"
#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"
#include "util/report.h"

namespace {

// How often the page gets a new preview while a render runs.
constexpr double previewIntervalMs = 100;

std::vector<unsigned char> preview;
double lastPreview = 0;

// The page's reporter: the render's lines, kept for the page's console and
// diagnostics lists (the render's workers may report too).
class LineCollector final : public Reporter {
public:
    void line(ReportKind kind, const std::string& text) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        (kind == ReportKind::console ? console_ : notes_) += text + "\n";
    }
    void clear() {
        const std::lock_guard<std::mutex> lock(mutex_);
        console_.clear();
        notes_.clear();
    }
    // The lines of one kind, each ended by a newline.
    const std::string& lines(ReportKind kind) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return kind == ReportKind::console ? console_ : notes_;
    }

private:
    std::mutex mutex_;
    std::string console_;
    std::string notes_;
};

LineCollector collected;

EM_JS(void, showPreview, (const unsigned char* rgba, int width, int height),
      { Module.onPreview(HEAPU8.slice(rgba, rgba + width * height * 4), width, height); });

void drawNow() {
    drawPreviewImage(preview, imageWidth, imageHeight, 4, RowOrder::topFirst);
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
                                                    int smooth, int bounded, int closed, int workers) {
    // The memory file system starts with a umask that leaves new files
    // unreadable; give it a desktop's.
    umask(022);
    collected.clear();
    setReporter(&collected);
    resetSceneTables();
    resetRenderState();
    if (!setImageSize(width, height)) {
        reportNote("size " + std::to_string(width) + "x" + std::to_string(height) +
                   " refused: no memory for a picture that large");
        return 2;
    }
    drawSmoothTriangles = smooth != 0;
    boundedShadows = bounded != 0;
    reportConsole(bannerLine(sceneName, imageName, width, height));
    RenderJob job;
    job.sceneFile = sceneName;
    job.imageFile = imageName;
    job.workers = workers;
    job.switches = RenderSwitches{smooth != 0, bounded != 0, closed != 0};
    RenderHooks hooks;
    hooks.rendering = [](bool started) {
        if (started) lastPreview = emscripten_get_now();
    };
    hooks.rowFinished = maybeDraw;
    const RenderOutcome outcome = renderScene(job, hooks);
    return outcome.exitStatus();
}

// The switches the last render's scene set in options statements, as bits:
// 1 smooth, 2 bounded_shadows, 4 closed_edges.
extern "C" EMSCRIPTEN_KEEPALIVE int glintbox_scene_switches() {
    const RenderSwitches& s = sceneSwitches();
    return (s.smooth ? 1 : 0) | (s.boundedShadows ? 2 : 0) | (s.closedEdges ? 4 : 0);
}

// The last render's lines, each ended by a newline: its console lines
// (kind 0), or its diagnostics and warnings (kind 1).
extern "C" EMSCRIPTEN_KEEPALIVE const char* glintbox_lines(int kind) {
    return collected.lines(kind == 0 ? ReportKind::console : ReportKind::note).c_str();
}

// The texture and include names `sceneName` gives (its includes' too, as
// far as they are placed), as written, each ended by a newline: the scene is
// read quietly with the files placed so far. The page places the files these
// name and asks again, until no new name comes.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glintbox_named_files(const char* sceneName) {
    static std::string names;
    setReporter(nullptr);
    resetSceneTables();
    readScene(sceneName);
    names.clear();
    for (const std::string& name : sceneFilesNamed()) names += name + "\n";
    resetSceneTables();
    return names.c_str();
}

// The finished picture of the last render as RGBA bytes, row by row from the
// top, each channel the sample the PPM file holds: what the page's canvas
// shows, without reading the PPM's text. Its length is width × height × 4.
extern "C" EMSCRIPTEN_KEEPALIVE const unsigned char* glintbox_frame_rgba() {
    static std::vector<unsigned char> rgba;
    const Frame frame = imageFrame();
    rgba.assign(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4, 255);
    size_t i = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x, i += 4) {
            const Color p = loadPixel(frame, x, y);
            rgba[i] = static_cast<unsigned char>(ppmSample(p.r));
            rgba[i + 1] = static_cast<unsigned char>(ppmSample(p.g));
            rgba[i + 2] = static_cast<unsigned char>(ppmSample(p.b));
        }
    }
    return rgba.data();
}
