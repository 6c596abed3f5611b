#pragma once

#include <functional>
#include <optional>

#include "render/image_output.h"
#include "render/render_loop.h"
#include "render/row_band.h"
#include "scene/scene_tables.h"
#include "trace/trace_counts.h"

// One render of a scene file into an image file, as every front end makes it
// (glimmer in batch mode, in its window and under --watch, the web page, the
// benchmarks): read the scene, prepare the tracer, render, premultiply, write
// the image, say the timings. Each step's bracketed line, the warnings and
// the timing lines go to the reporter the front end installed (util/report.h);
// the image size is imageWidth × imageHeight.

struct RenderJob {
    const char* sceneFile = nullptr;
    // Null: the picture is left in the frame buffer (the benchmarks).
    const char* imageFile = nullptr;
    // Threads for reading, preparing and rendering.
    int workers = 1;
    // False: the tracer searches every object linearly (the benchmarks
    // compare the two searches).
    bool prepare = true;
    // How the image file is encoded.
    ImageOptions image;
    // The render's switches as the front end gives them (glimmer's command
    // line, the page's checkboxes); a scene's options statement may add to
    // them (see applyRenderSwitches).
    RenderSwitches switches;
    // Only these rows of the picture (its frame holds just them; the rows
    // are as the whole picture has them), or the whole picture.
    std::optional<RowBand> rows;
};

// Sets the render's switches (drawSmoothTriangles, boundedShadows,
// closedEdges) to those `given`, with those the scene just read asked for
// in its options statements.
void applyRenderSwitches(const RenderSwitches& given);

// What a front end adds to the steps; each may be left empty.
struct RenderHooks {
    // Once the scene is read (glimmer --watch watches the files it read).
    std::function<void()> afterReading;
    // Then: a camera to look through in place of the scene's (one moved by
    // hand), or none.
    std::function<std::optional<Camera>()> camera;
    // With true as the passes start, with false as they end (glimmer's
    // progress line).
    std::function<void(bool)> rendering;
    // After each row, on the worker that computed it (the page's preview).
    RowObserver rowFinished = nullptr;
    // In place of renderImage(): the benchmarks time a sample of rows.
    std::function<bool()> passes;
    // Once the image is written, before the timings (glimmer's window asks
    // for its last drawing).
    std::function<void()> afterWriting;
};

// Plain figures of a render, in milliseconds.
struct RenderTimes {
    double readMs = 0;
    double prepareMs = 0;
    double renderMs = 0;
    double writeMs = 0;
};

struct RenderOutcome {
    // False when the render was stopped (requestTraceStop) before it was
    // complete: nothing is written then, and no timing lines are said.
    bool complete = false;
    bool sceneRead = false;
    bool imageWritten = false;
    RenderTimes times;
    TraceCounts counts;  // of a complete render
    // 0 once the scene was read and the image written, else 1.
    int exitStatus() const { return sceneRead && imageWritten ? 0 : 1; }
};

// Runs the steps. A scene file that cannot be opened (a mistyped name) never
// replaces an existing image: without a scene, an existing regular file is
// kept and said so.
RenderOutcome renderScene(const RenderJob& job, const RenderHooks& hooks = {});
