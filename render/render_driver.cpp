/*
 * Runs one render from scene file to image file. It reads the scene, merges switches and warns,
 * then stops early if the scene was refused for memory. Otherwise it prepares the tracer and
 * renders through one of three paths, premultiplies, writes the image and reports the timings.
 * Each hook runs at a fixed point on that path. The steady clock readings bracket each stage, and
 * those readings fill RenderTimes.
 */
#include "render/render_driver.h"

#include <sys/stat.h>

#include <chrono>

#include "render/console_lines.h"
#include "render/image_output.h"
#include "render/picture_warnings.h"
#include "render/render_state.h"
#include "scene/file_lookup.h"
#include "scene/scene_reader.h"
#include "trace/prepare.h"
#include "trace/trace.h"
#include "util/printable.h"
#include "util/report.h"

namespace {

using Instant = std::chrono::steady_clock::time_point;

Instant now() { return std::chrono::steady_clock::now(); }

double milliseconds(Instant from, Instant to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

// Whole milliseconds, as the timing lines count them.
uint32_t wholeMilliseconds(Instant from, Instant to) {
    // Truncates toward zero, so 1.9 ms counts as 1.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

bool existingRegularFile(const char* name) {
    struct stat info;
    // A missing path fails stat, and a directory is not regular: either gives false.
    return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// A switch ends up on when either the front end or the scene asks for it, so a scene can only add
// switches. Call this after readScene, since sceneSwitches reflects the scene just read.
void applyRenderSwitches(const RenderSwitches& given) {
    const RenderSwitches& asked = sceneSwitches();
    drawSmoothTriangles = given.smooth || asked.smooth;
    boundedShadows = given.boundedShadows || asked.boundedShadows;
    closedEdges = given.closedEdges || asked.closedEdges;
}

RenderOutcome renderScene(const RenderJob& job, const RenderHooks& hooks) {
    // One clock for the stages and the timing lines: read, prepare and
    // render, write.
    RenderOutcome outcome;
    const Instant started = now();
    reportConsole("[reading data]");
    outcome.sceneRead = readScene(job.sceneFile, job.workers);
    applyRenderSwitches(job.switches);
    // With a row band, the band's height is checked instead of the picture's.
    warnIfStretched(job.sceneFile, imageWidth, job.rows ? job.rows->height : imageHeight);
    if (job.imageFile != nullptr) warnIfReadingItsOwnImage(job.sceneFile, job.imageFile, sceneFilesLookedAt());
    const Instant read = now();
    if (hooks.afterReading) hooks.afterReading();
    // complete is true, but imageWritten stays false, so exitStatus() is 1.
    if (sceneRefusedForMemory()) {
        // Refused before the render, which would need more still.
        outcome.complete = true;
        outcome.times.readMs = milliseconds(started, read);
        return outcome;
    }

    const Instant renderStarted = now();
    reportConsole("[raytracing]");
    if (hooks.rendering) hooks.rendering(true);
    const Instant preparing = now();
    if (job.prepare) prepareScene(job.workers);
    const Instant prepared = now();
    renderWorkers = job.workers;
    resetTraceCounts();
    // The observer is set only for the passes and cleared at 307, so later renders do not call it.
    observeRows(hooks.rowFinished);
    const std::optional<Camera> handMoved = hooks.camera ? hooks.camera() : std::nullopt;
    const Camera camera = handMoved ? *handMoved : sceneCamera();
    // The benchmark hook wins first, then a row band, then the whole image.
    const bool complete = hooks.passes ? hooks.passes()
                          : job.rows   ? renderRowBand(camera, imageFrame(), *job.rows)
                                       : renderImage(camera, imageFrame());
    observeRows(nullptr);
    const Instant rendered = now();
    outcome.times.readMs = milliseconds(started, read);
    outcome.times.prepareMs = milliseconds(preparing, prepared);
    outcome.times.renderMs = milliseconds(prepared, rendered);
    if (hooks.rendering) hooks.rendering(false);
    // A stopped render writes nothing and says no timings; counts keep their defaults.
    if (!complete) return outcome;
    outcome.complete = true;
    outcome.counts = traceCounts();
    warnIfShadowedFromBeyond(job.sceneFile, outcome.counts);
    warnIfSeams(job.sceneFile, outcome.counts);

    const Instant writing = now();
    reportConsole("[writing output]");
    premultiplyFrame();
    if (job.imageFile != nullptr) {
        // Keeps the existing file only when the scene could not be opened. A new image file, or a
        // readable scene, is still written.
        if (!sceneFileOpened() && existingRegularFile(job.imageFile)) {
            reportNote(printable(job.imageFile) +
                       ": not written: the scene could not be read, so the existing file is kept");
        } else {
            outcome.imageWritten = writeImage(job.imageFile, imageFrame(), job.image);
        }
    }
    const Instant written = now();
    outcome.times.writeMs = milliseconds(writing, written);
    if (hooks.afterWriting) hooks.afterWriting();

    const Instant ended = now();
    // The first figure covers the whole run; the second runs from the render's start to the start
    // of writing.
    for (const std::string& line :
         timingLines(wholeMilliseconds(started, ended), wholeMilliseconds(renderStarted, writing))) {
        reportConsole(line);
    }
    return outcome;
}
