#pragma once

#include <string>

#include "math/vector.h"
#include "scene/scene_tables.h"

// What a render looks through: the eye point and the image rectangle whose
// corners are the picture's top left, top right, bottom right and bottom
// left.
struct Camera {
    Vector eye;
    ImagePlane plane;
};

// The scene's own camera: its eye and image statements.
Camera sceneCamera();

// Whether two cameras are the same to the bit of every number.
bool sameCamera(const Camera& a, const Camera& b);

// The "eye" and "image" statements of a camera, numbers as the shortest
// decimals that read back exactly.
std::string cameraStatements(const Camera& camera);
