#pragma once

#include "math/color.h"
#include "math/vector.h"

// A ray: the points origin + direction · t for t > 0. The direction need not
// be of unit length; distances along the ray are multiples of it.
struct Ray {
    Vector direction;
    Vector origin;
};

// What a ray sees: the shaded colour of the nearest surface, or black when it
// meets nothing (`distance` is then meaningless).
struct TraceResult {
    Color color;
    bool hit = false;
    double distance = 0.0;
};
