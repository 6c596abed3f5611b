/*
 * Runs one glimmer render on top of the render driver and keeps its exit status. runGlimmerRender
 * builds the job from the command-line globals, adds glimmer's hooks (camera, progress line,
 * redisplay) and records the outcome in exitStatus, which runExitStatus later passes through the
 * console's check. startRenderThread puts the render session on a detached thread for windowed
 * runs.
 */
#include "app/render_thread.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "app/camera_control.h"
#include "app/command_line.h"
#include "app/console_reporter.h"
#include "app/image_target.h"
#include "app/progress_line.h"
#include "app/render_session.h"
#include "app/render_stats.h"
#include "render/render_driver.h"
#include "render/render_state.h"
#include "util/clock.h"
#include "util/memory_available.h"
#include "util/report.h"

namespace {

constexpr int windowPollMs = 100;

// Starts at 1, so failure is reported until a complete render sets it.
std::atomic<int> exitStatus{1};

}  // namespace

bool runGlimmerRender(bool waitForWindow, const std::function<void()>& afterReading, bool handMoved) {
    while (waitForWindow && !windowShown) sleepMilliseconds(windowPollMs);
    RenderJob job;
    job.sceneFile = dataFileName;
    job.imageFile = imagePath(imageFileName);
    job.workers = renderWorkers;
    job.image = imageOptions;
    job.switches = commandLineSwitches;
    job.rows = commandLineRows;
    RenderHooks hooks;
    hooks.afterReading = afterReading;
    if (handMoved) {
        // Passes the scene's own camera to fileCameraRead, then renders from movedCamera().
        hooks.camera = [] {
            fileCameraRead(sceneCamera());
            return movedCamera();
        };
    }
    hooks.rendering = progressLineRendering;
    hooks.afterWriting = [] {
        if (!windowShown) return;
        reportConsole("[calling redisplay]");
        redisplayRequested = true;
    };
    // Counted before rendering so --strict judges only the notes of this render, not those of
    // earlier renders in a watch session.
    const long notesBefore = glimmerConsole().notesReported();
    const RenderOutcome outcome = renderScene(job, hooks);
    // A stopped render leaves the previous status untouched.
    if (outcome.complete) exitStatus = outcome.exitStatus();
    if (outcome.complete && strictStatus) {
        if (const long notes = glimmerConsole().notesReported() - notesBefore; notes > 0) {
            exitStatus = 1;
            std::fprintf(stderr, "glimmer: --strict: %ld diagnostic%s or warning%s, so the status is 1\n", notes,
                         notes == 1 ? "" : "s", notes == 1 ? "" : "s");
        }
    }
    if (outcome.complete && printStats) {
        std::fputs(renderStatsLine(outcome, peakResidentBytes()).c_str(), stderr);
    }
    return outcome.complete;
}

int runExitStatus() { return glimmerConsole().checkedStatus(exitStatus); }

void startRenderThread(bool watch) {
    std::thread([watch] { runRenderSession(watch, true); }).detach();
}
