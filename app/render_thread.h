#pragma once

#include <cstdint>
#include <string>

// How the render thread's work went, for the exit status.
struct RenderReport {
    bool sceneRead = false;     // the scene file was read to its end
    bool imageWritten = false;  // the image file was written
};

// The render thread's work, in order: wait for the preview's first drawing
// (windowed mode only), read the scene, render, premultiply, write the
// image, ask the preview for a final drawing (if it was ever shown), print
// the timings. Every step prints its bracketed line on standard output.
RenderReport runRenderStages(bool waitForWindow);

// The exit status of the run so far: 0 once the scene was read and the
// image written, 1 while that has not happened (or when either failed).
// Closing the window ends the process with it.
int runExitStatus();

// Starts the render thread for a windowed run. Nobody waits for it: the
// process ends when the window is closed.
void startRenderThread();

// Renders without a window: runs the stages on a render thread, shows a
// progress line on standard error while rendering when that is a terminal,
// and returns the exit status (runExitStatus) as soon as the thread is done.
int runBatch();

// An interrupt (SIGINT, SIGTERM, SIGHUP) removes the temporary image file of
// a write under way, clears the progress line and ends the process with
// status 128 + the signal's number (130 for SIGINT).
void installInterruptHandlers();

// The progress line shown in batch mode. `antialiasingMs` is the time spent
// in the anti-aliasing pass so far, from which the time left is estimated.
std::string formatProgress(int block, bool inAntialiasing, int row, int done, int width, int height,
                           uint32_t elapsedMs, uint32_t antialiasingMs);
