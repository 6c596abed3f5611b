#pragma once

#include <functional>

// glimmer's render (the render driver with what glimmer adds: the progress
// line, the window's last drawing), on the render thread.

// Waits for the window's first drawing (when `waitForWindow`), then runs one
// render of the command line's scene into its image, on renderWorkers
// threads; with `handMoved`, through the camera moved by hand when there is
// one (see camera_control.h). How it went is kept for runExitStatus.
// `afterReading`, when given, runs once the scene is read. Returns false
// when the render was stopped (see requestTraceStop) before it was
// complete: nothing is written then, and the status stays as it was.
bool runGlimmerRender(bool waitForWindow, const std::function<void()>& afterReading = nullptr, bool handMoved = false);

// The exit status of the run so far: 0 once the scene was read and the
// image written, 1 while that has not happened (or when either failed).
// Closing the window ends the process with it.
int runExitStatus();

// Starts the render thread for a windowed run: the first render, then the
// session (see render_session.h), with `watch` watching the files too.
// Nobody waits for it: the process ends when the window is closed.
void startRenderThread(bool watch);
