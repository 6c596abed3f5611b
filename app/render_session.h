#pragma once

// glimmer's renders after the first, in a window or under --watch.
//
// With `watch`, it watches every file the render read (the scene, the files
// it includes, its textures, also those that were missing, and the folders
// and links on their way; see file_watcher.h) and renders again when one
// changes. An editor's save is a burst of events: the new render starts
// once the files have been quiet for a moment. The render's own write of
// the image is not a save, even when the scene reads the image. A scene
// file that is gone, or that is for a while not a regular file, is waited
// for, said once on standard error.
//
// In a window, the camera moved by hand (see camera_control.h) renders its
// early passes as the pointer moves and the full render when it rests.
//
// A change, a request or a gesture during a render stops it at once (every
// traced ray checks) and starts over; the image file is rewritten by each
// complete render only, through the safe writer, so it always holds the
// latest complete picture. Runs until the process ends (an interrupt, or
// closing the window).
int runRenderSession(bool watch, bool waitForWindow);

// Asks for a new render now, stopping one under way (the window's r key).
void requestRerender();
