#pragma once

// A request, from another thread, that the work under way stop at once: a
// render's rays (see requestTraceStop) and a texture's decoding. glimmer
// --watch asks when a save makes the render moot, the window when a gesture
// does; the request holds until cleared, before the next render starts.
void requestWorkStop();
void clearWorkStop();
bool workStopRequested();
