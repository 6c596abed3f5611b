#pragma once

#include <string>

#include "scene/scene_tables.h"

// Warnings about a scene (standard error, "FILE:LINE: warning: ..."): what
// the format lets through silently but surely renders wrong. Reading and
// rendering go on.

// Where something was first seen: a file as it may be printed and a line
// (0: never).
struct Place {
    std::string file;
    int line = 0;
};

// "FILE:LINE: warning: message", or "FILE: warning: message" with the
// scene's name when the place was never seen.
void warnAt(const Place& place, const std::string& sceneShown, const std::string& message);

// What a reading saw that the warnings about the picture look at.
struct ReadingFacts {
    Place firstPrimitive;
    Place firstSmooth;
    int smoothTriangles = 0;
    int materialsRead = 0;
    RenderSwitches asked;  // by options statements
    Place eye;
    Place image;
};

// Once a scene is read: no material, no light, no camera, a camera that
// cannot see, smooth triangles that will not be drawn.
void warnAboutThePicture(const ReadingFacts& facts, const std::string& sceneShown);
