#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The render thread's work, in order: wait for the preview's first drawing
// (windowed mode only), read the scene, render, premultiply, write the
// image, ask the preview for a final drawing (if it was ever shown), print
// the timings. Every step prints its bracketed line on standard output.
// How it went is kept for runExitStatus. `afterReading`, when given, runs
// once the scene is read. Returns false when the render was stopped (see
// requestTraceStop) before it was complete: nothing is written then, and
// the status stays as it was.
bool runRenderStages(bool waitForWindow, const std::function<void()>& afterReading = nullptr);

// The exit status of the run so far: 0 once the scene was read and the
// image written, 1 while that has not happened (or when either failed).
// Closing the window ends the process with it.
int runExitStatus();

// Starts the render thread for a windowed run, rendering once or, with
// `watch`, again on every change. Nobody waits for it: the process ends
// when the window is closed.
void startRenderThread(bool watch);

// Renders without a window: runs the stages on a render thread, shows a
// progress line on standard error while rendering when that is a terminal,
// and returns the exit status (runExitStatus) as soon as the thread is done.
int runBatch();

// Every signal whose default action ends the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, ...) removes the temporary image file
// of a write under way, clears the progress line and ends the process with
// status 128 + the signal's number (130 for SIGINT); during an in-place
// write it waits for the write to end. Faults and aborts remove the
// temporary file and then take their default course. SIGPIPE and SIGXFSZ
// are ignored: a closed standard output never stops the work, and a
// file-size limit fails the write with a message.
void installInterruptHandlers();

// What the batch progress line shows.
struct ProgressState {
    int block = 8;
    bool antialiasing = false;
    int row = -1;
    int pixelsDone = 0;
    int width = 0;
    int height = 0;
    uint32_t elapsedMs = 0;
    // During anti-aliasing: the work done since the pass was first seen and
    // the time it took, and the work left (see antialiasingWork); the time
    // left is estimated from them.
    double workMeasured = 0;
    uint32_t measuredMs = 0;
    double workLeft = 0;
};

// The progress line shown in batch mode.
std::string formatProgress(const ProgressState& p);

// A line cut to fit a terminal `columns` wide (counting characters, not
// bytes), so it never wraps; columns ≤ 0 leaves it whole.
std::string fitToWidth(const std::string& line, int columns);

// What the anti-aliasing pass will do on each row: the pixels it will redo,
// judged from the frame buffer as the progressive passes left it (those
// that differ from a neighbour), each weighed by the rays a pixel of its row
// took in the last progressive pass.
std::vector<double> antialiasingWork();
