#pragma once

#include "math/vector.h"
#include "render/camera.h"

// Moving a camera by hand (the window's and the page's gestures). Every
// move is rigid: the eye and the four corners of the image rectangle move
// alike, so an off-centre rectangle keeps its offset, size and proportions.

// The point the moves turn about and aim at: where the ray from the eye
// through the rectangle's centre meets the scene, else the rectangle's
// centre.
Vector cameraTarget(const Camera& camera);

enum class Drag { orbit, pan };

// The camera after dragging across (dx, dy) of the picture, as fractions of
// its width and height (rightwards and downwards positive), from `start`:
// - orbit: turned about `target` as if the pointer held the scene, half a
//   turn across the picture's width around the world's +y, a quarter turn
//   across its height around the view's horizontal axis (never over the
//   top or bottom, where up would turn over);
// - pan: moved across the view so that what lies under the pointer at the
//   target's depth follows it.
Camera dragCamera(const Camera& start, const Vector& target, Drag drag, double dx, double dy);

// The camera turned about `target`: first by `pitch` around the view's
// horizontal axis (positive raises the eye and lowers the view, as an
// orbit drag downwards does), then by `yaw` around the world's +y (positive
// as an orbit drag to the right); in radians. An angle of 0 leaves the
// camera exactly as it was.
Camera turnedCamera(const Camera& start, const Vector& target, double yaw, double pitch);

// The camera moved along the view towards the target, a sixth of the way a
// step (steps > 0), or away from it (steps < 0); it never reaches the
// target.
Camera dollyCamera(const Camera& start, const Vector& target, double steps);
