#pragma once

#include <cstdint>
#include <string>

// How the render thread's work went, for the batch-mode exit status.
struct RenderReport {
    bool sceneRead = false;     // the scene file was read to its end
    bool imageWritten = false;  // the PPM file was written
};

// The render thread's work, in order: wait for the preview's first drawing
// (windowed mode only), read the scene, render, premultiply, write the
// image, ask the preview for a final drawing (if it was ever shown), print
// the timings. Every step prints its bracketed line on standard output.
RenderReport runRenderStages(bool waitForWindow);

// Starts the render thread for a windowed run. Nobody waits for it: the
// process ends when the window is closed.
void startRenderThread();

// Renders without a window: runs the stages on a render thread, shows a
// progress line on standard error when that is a terminal, and returns the
// exit status (0 when the scene was read and the image written, else 1).
int runBatch();

// The progress line shown in batch mode.
std::string formatProgress(int block, bool inAntialiasing, int row, int done, int width, int height,
                           uint32_t elapsedMs);
