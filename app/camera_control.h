#pragma once

#include <optional>
#include <string>

#include "render/camera.h"
#include "render/camera_moves.h"

// The window's camera, moved by hand: drag orbits, right-drag (or
// shift-drag) pans, the wheel dollies. The window's callbacks report the
// gestures from the main thread; the render thread, between renders, turns
// them into the camera to render through. While the pointer moves only the
// early passes render; when it rests, the full render follows. The scene
// file is never written.

// Main thread: the window's size in pixels, which a drag is measured in.
void setGestureArea(int width, int height);
// Main thread: the gestures.
void pointerPressed(int x, int y, Drag drag);
void pointerMoved(int x, int y);
void pointerReleased();
void wheelTurned(int steps);
// Main thread: back to the file's camera (the Home key).
void cameraHome();
// Main thread: the eye and image statements of the camera the window shows
// (the c key).
std::string shownCameraStatements();

// Whether a gesture came since the render thread last took them (a render
// under way is then stopped).
bool gesturePending();

enum class CameraWork {
    none,   // nothing new
    quick,  // the camera moved: the early passes
    full,   // the gesture rests, or Home: the full render
};

// Render thread, while no render runs: waits up to `ms` for gestures and
// works out what they ask for. Traces the scene for a gesture's target.
CameraWork takeCameraWork(int ms);

// Render thread: the camera moved by hand, or none for the file's.
std::optional<Camera> movedCamera();

// Render thread, after each reading of the scene: the file's camera. When
// it differs from the file's camera before (a save changed eye or image),
// the camera moved by hand gives way to it.
void fileCameraRead(const Camera& camera);
