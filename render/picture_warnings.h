#pragma once

#include <string>
#include <vector>

#include "trace/trace_counts.h"

// Warnings about a picture that only the scene and the render together can
// give, on standard error as the scene's own warnings are. The picture is
// rendered all the same.

// When the picture's width:height differs by more than 1 % from the image
// rectangle's: it will look stretched.
void warnIfStretched(const char* sceneFile, int width, int height);

// After a render without bounded shadows: when more than a tenth of the
// shadow rays cast from the points the eye sees were dimmed only by objects
// beyond their light (a light inside a closed room), names the option that
// lets them through.
void warnIfShadowedFromBeyond(const char* sceneFile, const TraceCounts& counts);

// After a render without closed edges: when rays from the camera passed
// through points on triangles' edges that no triangle took (the pixels of a
// seam), says how many and names the option.
void warnIfSeams(const char* sceneFile, const TraceCounts& counts);

// When the scene reads (or looked for) the very file the render writes its
// image to, as a texture or an include: each picture then shows the one
// before it. `looked` is every path the reading looked at or for.
void warnIfReadingItsOwnImage(const char* sceneFile, const char* imageFile, const std::vector<std::string>& looked);
