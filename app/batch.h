#pragma once

// Renders without a window: runs glimmer's render on a render thread, shows
// the progress line on standard error while rendering when that is a
// terminal, and returns the exit status (runExitStatus) as soon as the
// thread is done.
int runBatch();
