#include "render/render_driver.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "render/console_lines.h"
#include "render/image_output.h"
#include "render/picture_warnings.h"
#include "render/render_state.h"
#include "scene/file_lookup.h"
#include "scene/scene_reader.h"
#include "trace/prepare.h"
#include "util/clock.h"
#include "util/printable.h"

namespace {

// Milliseconds between two readings of the steady clock.
class Stopwatch {
public:
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

bool existingRegularFile(const char* name) {
    struct stat info;
    return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

RenderOutcome renderScene(const RenderJob& job, const RenderHooks& hooks) {
    RenderOutcome outcome;
    Stopwatch watch;
    const uint32_t t0 = millisecondClock();
    std::printf("[reading data]\n");
    outcome.sceneRead = readScene(job.sceneFile, job.workers);
    warnIfStretched(job.sceneFile, imageWidth, imageHeight);
    if (job.imageFile != nullptr) warnIfReadingItsOwnImage(job.sceneFile, job.imageFile, sceneFilesLookedAt());
    outcome.times.readMs = watch.lap();
    if (hooks.afterReading) hooks.afterReading();

    const uint32_t t1 = millisecondClock();
    std::printf("[raytracing]\n");
    std::fflush(stdout);
    if (hooks.rendering) hooks.rendering(true);
    watch.lap();
    if (job.prepare) prepareScene(job.workers);
    outcome.times.prepareMs = watch.lap();
    renderWorkers = job.workers;
    resetTraceCounts();
    observeRows(hooks.rowFinished);
    const std::optional<Camera> handMoved = hooks.camera ? hooks.camera() : std::nullopt;
    const bool complete =
        hooks.passes ? hooks.passes() : renderImage(handMoved ? *handMoved : sceneCamera(), imageFrame());
    observeRows(nullptr);
    outcome.times.renderMs = watch.lap();
    if (hooks.rendering) hooks.rendering(false);
    if (!complete) return outcome;
    outcome.complete = true;
    outcome.counts = traceCounts();
    warnIfShadowedFromBeyond(job.sceneFile, outcome.counts);

    const uint32_t t2 = millisecondClock();
    std::printf("[writing output]\n");
    premultiplyFrame();
    if (job.imageFile != nullptr) {
        if (!sceneFileOpened() && existingRegularFile(job.imageFile)) {
            std::fprintf(stderr, "%s: not written: the scene could not be read, so the existing file is kept\n",
                         printable(job.imageFile).c_str());
        } else {
            outcome.imageWritten = writeImage(job.imageFile, imageFrame(), job.image);
        }
    }
    outcome.times.writeMs = watch.lap();
    if (hooks.afterWriting) hooks.afterWriting();

    const uint32_t t3 = millisecondClock();
    printTimings(t0, t1, t2, t3);
    return outcome;
}
