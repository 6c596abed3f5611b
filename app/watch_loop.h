#pragma once

// glimmer --watch: renders as usual, then watches every file the render read
// (the scene, the files it includes, its textures, also those that were
// missing) and renders again when one changes. An editor's save is a burst
// of events: the new render starts once the files have been quiet for a
// moment. A change during a render stops it at once (every traced ray
// checks) and starts over; the image file is rewritten by each complete
// render only, through the safe writer, so it always holds the latest
// complete picture. A scene file that is gone is waited for, said once on
// standard error. Runs until the process ends (an interrupt, or closing the
// window); returns only when files cannot be watched at all, with the
// status of the one render it then made.
int watchAndRender(bool waitForWindow);

// Asks for a new render now, stopping one under way (the window's r key).
void requestRerender();
