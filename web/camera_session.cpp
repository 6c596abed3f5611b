// The page's camera moved by hand: the worker that follows the pointer
// keeps one scene read and prepared, moves its camera as the gestures say
// and renders the early passes in slices, returning to its event loop
// between them so a newer move can take over. A new scene text is a new
// reading.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/camera.h"
#include "render/camera_moves.h"
#include "render/camera_preview.h"
#include "render/preview_drawing.h"
#include "render/render_driver.h"
#include "render/render_state.h"
#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "trace/prepare.h"
#include "trace/trace.h"

namespace {

Camera current;
CameraPreview preview;
Camera dragStart;
Vector target;
std::string statements;
std::string spans;

EM_JS(void, showCameraPreview, (const unsigned char* rgba, int width, int height),
      { Module.onPreview(HEAPU8.slice(rgba, rgba + width * height * 4), width, height); });

std::string spanText(const StatementSpan& s) {
    return s.found ? "[" + std::to_string(s.start) + "," + std::to_string(s.end) + "]" : "null";
}

}  // namespace

// Reads and prepares `sceneName` for a picture of width × height, quietly
// (its lines are the full render's to print); the camera starts as the
// scene's. Returns the reader's verdict (1: read).
extern "C" EMSCRIPTEN_KEEPALIVE int glintbox_camera_open(const char* sceneName, int width, int height, int smooth,
                                                         int bounded, int closed) {
    umask(022);
    resetSceneTables();
    resetRenderState();
    if (!setImageSize(width, height)) return 0;
    drawSmoothTriangles = smooth != 0;
    boundedShadows = bounded != 0;
    clearTraceStop();
    const bool read = readScene(sceneName);
    applyRenderSwitches(RenderSwitches{smooth != 0, bounded != 0, closed != 0});
    prepareScene();
    current = sceneCamera();
    const CameraSpans& s = cameraSpans();
    spans = "{\"eye\":" + spanText(s.eye) + ",\"image\":" + spanText(s.image) + ",\"light\":" + spanText(s.light) +
            ",\"include\":" + spanText(s.include) + "}";
    return read ? 1 : 0;
}

// Where the scene's own camera statements stand, as JSON byte offsets.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glintbox_camera_spans() { return spans.c_str(); }

// A drag begins: it turns about what the eye looks at now.
extern "C" EMSCRIPTEN_KEEPALIVE void glintbox_camera_press() {
    dragStart = current;
    target = cameraTarget(current);
}

// The drag so far, as fractions of the picture (kind 0 orbits, 1 pans).
extern "C" EMSCRIPTEN_KEEPALIVE void glintbox_camera_drag(int kind, double dx, double dy) {
    current = dragCamera(dragStart, target, kind == 0 ? Drag::orbit : Drag::pan, dx, dy);
}

extern "C" EMSCRIPTEN_KEEPALIVE void glintbox_camera_dolly(double steps) {
    current = dollyCamera(current, cameraTarget(current), steps);
}

// The eye and image statements of the camera now.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glintbox_camera_statements() {
    statements = cameraStatements(current);
    return statements.c_str();
}

// A new picture through the camera now: black, its first pass to come.
extern "C" EMSCRIPTEN_KEEPALIVE void glintbox_camera_restart() { preview.move(current); }

// The next `rows` rows of the early passes: 0 while the pass goes on, 1 when
// a pass is complete (a moment for glintbox_camera_preview), 2 when the last
// one is.
extern "C" EMSCRIPTEN_KEEPALIVE int glintbox_camera_advance(int rows) {
    switch (preview.advance(rows)) {
    case CameraPreview::Step::working:
        return 0;
    case CameraPreview::Step::passDone:
        return 1;
    default:
        return 2;
    }
}

// Hands the page the preview as it stands.
extern "C" EMSCRIPTEN_KEEPALIVE void glintbox_camera_preview() {
    static std::vector<unsigned char> preview;
    drawPreviewImage(preview, imageWidth, imageHeight, 4, RowOrder::topFirst);
    showCameraPreview(preview.data(), imageWidth, imageHeight);
}
